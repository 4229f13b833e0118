#include <fstream>
#include <string>

int main(int, char** arguments) {
    std::ofstream(std::string(arguments[1]) + "/lines")
        << "X-A: 1\r\n\r\nno colon\nContent-Length: +9223372036854775807\r\n"
        << "Content-Range: bytes 0-9/10\r\nAccept-Ranges: none, bytes";
}
