/*
 * Makes a fresh key and a self-signed certificate by running a Python script that calls libcrypto
 * through ctypes. The script declares the result and argument types of each function before use,
 * because ctypes otherwise takes results for C ints and would cut 64-bit pointers short. It then
 * fills in the certificate, signs it with its own key and writes both as PEM files.
 */
#include "tests/winrt/TestCertificate.h"

#include "tests/support/Shell.h"

#include <fstream>

namespace Pelora::Testing {
namespace {

// The toolchain has the library that nginx takes its TLS from, but not its command-line tool.
constexpr char kScript[] = R"(
import ctypes
crypto = ctypes.CDLL("libcrypto.so.3")
P, I, S = ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p
for name, result, arguments in [
        ("EVP_PKEY_Q_keygen", P, [P, P, S, S]), ("X509_new", P, []), ("X509_set_version", I, [P, ctypes.c_long]),
        ("X509_get_serialNumber", P, [P]), ("ASN1_INTEGER_set", I, [P, ctypes.c_long]),
        ("X509_getm_notBefore", P, [P]), ("X509_getm_notAfter", P, [P]), ("X509_gmtime_adj", P, [P, ctypes.c_long]),
        ("X509_set_pubkey", I, [P, P]), ("X509_get_subject_name", P, [P]), ("X509_set_issuer_name", I, [P, P]),
        ("X509_NAME_add_entry_by_txt", I, [P, S, I, S, I, I, I]), ("X509V3_EXT_conf_nid", P, [P, P, I, S]),
        ("X509_add_ext", I, [P, P, I]), ("EVP_sha256", P, []), ("X509_sign", I, [P, P, P]),
        ("BIO_new_file", P, [S, S]), ("BIO_free", I, [P]), ("PEM_write_bio_X509", I, [P, P]),
        ("PEM_write_bio_PrivateKey", I, [P, P, P, P, I, P, P])]:
    function = getattr(crypto, name)
    function.restype, function.argtypes = result, arguments
MBSTRING_UTF8, NID_subject_alt_name = 0x1000, 85
key = crypto.EVP_PKEY_Q_keygen(None, None, b"EC", b"P-256")
certificate = crypto.X509_new()
crypto.X509_set_version(certificate, 2)
crypto.ASN1_INTEGER_set(crypto.X509_get_serialNumber(certificate), 1)
crypto.X509_gmtime_adj(crypto.X509_getm_notBefore(certificate), -3600)
crypto.X509_gmtime_adj(crypto.X509_getm_notAfter(certificate), 86400)
crypto.X509_set_pubkey(certificate, key)
subject = crypto.X509_get_subject_name(certificate)
crypto.X509_NAME_add_entry_by_txt(subject, b"CN", MBSTRING_UTF8, b"127.0.0.1", -1, -1, 0)
crypto.X509_set_issuer_name(certificate, subject)
names = crypto.X509V3_EXT_conf_nid(None, None, NID_subject_alt_name, b"IP:127.0.0.1,DNS:localhost")
crypto.X509_add_ext(certificate, names, -1)
assert crypto.X509_sign(certificate, key, crypto.EVP_sha256()) > 0
for file, write in [(b"cert.pem", lambda out: crypto.PEM_write_bio_X509(out, certificate)),
                    (b"key.pem", lambda out: crypto.PEM_write_bio_PrivateKey(out, key, None, None, 0, None, None))]:
    out = crypto.BIO_new_file(file, b"w")
    assert write(out) == 1
    crypto.BIO_free(out)
)";

}  // namespace

// The folder must exist already. Within the script, version 2 stands for X.509 v3, since the field
// counts from zero, and v3 is what permits the alternative names. The subject is set before it is
// copied as the issuer, and the signature comes last because it covers all the other fields.
void WriteTestCertificate(const std::string& folder) {
    // The stream is a temporary, so the script is flushed and closed before Python opens it in the
    // next statement.
    std::ofstream(folder + "/certificate.py", std::ios::binary) << kScript;
    // The script writes to relative names, so the change of folder decides where the two files
    // land. If Python fails, the script is left in place.
    CaptureShell("cd " + Quote(folder) + " && python3 certificate.py && rm certificate.py");
}

}  // namespace Pelora::Testing
