/*
 * Writes one seed that mixes CRLF with bare LF, an empty line, a line without a colon and a last
 * line without a break.
 */
#include <fstream>
#include <string>

int main(int, char** arguments) {
    std::ofstream(std::string(arguments[1]) + "/lines")
        << "X-A: 1\r\n\r\nno colon\nContent-Length: +9223372036854775807\r\n"
        << "Content-Range: bytes 0-9/10\r\nAccept-Ranges: none, bytes\r\nContent-Range: bytes */10\r\n"
        << "Content-Encoding: identity, gzip\r\nRange: bytes=5-\r\n"
        << "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\nDate: Sunday, 06-Nov-94 08:49:37 GMT\n"
        << "Expires: Sun Nov  6 08:49:37 1994";
}
