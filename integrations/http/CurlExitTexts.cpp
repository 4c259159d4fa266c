/*
 * Turns curl exit codes into texts by walking a table that ends with a row of code 0. The table is
 * built from the literals below on first use, with each text copied into a fixed-size field, and
 * is then kept for the rest of the run. The lookup has no row count to go by, so it depends on
 * that end row being there.
 */
#include "integrations/http/CurlExitTexts.h"

#include <cstring>
#include <vector>

namespace {

// The curl manual's texts ("EXIT CODES"); codes the newer manuals dropped keep their older text.
struct CurlExitSource
{
    std::int32_t code;
    // Points to a literal of any length; the limit of 159 characters applies only to the copy in
    // CurlExitText.
    const char* text;
};

// The order here is the order of the finished table. Each code should stand once, since the lookup
// stops at the first match, and code 0 must not be used, since it would end the search early and
// hide all rows after it.
constexpr CurlExitSource kCurlExitSources[] = {
    {1, "Unsupported protocol. This build of curl has no support for this protocol."},
    {2, "Failed to initialize."},
    {3, "URL malformed. The syntax was not correct."},
    {4, "A feature or option that was needed to perform the desired request was not enabled or was explicitly "
        "disabled at build-time. To make curl able to do this, you probably need another build of libcurl."},
    {5, "Couldn't resolve proxy. The given proxy host could not be resolved."},
    {6, "Couldn't resolve host. The given remote host was not resolved."},
    {7, "Failed to connect to host."},
    {8, "Weird server reply. The server sent data curl couldn't parse."},
    {9, "FTP access denied. The server denied login or denied access to the particular resource or directory you "
        "wanted to reach. Most often you tried to change to a directory that does not exist on the server."},
    {10, "FTP accept failed. While waiting for the server to connect back when an active FTP session is used, an "
         "error code was sent over the control connection or similar."},
    {11, "FTP weird PASS reply. Curl couldn't parse the reply sent to the PASS request."},
    {12, "During an active FTP session while waiting for the server to connect back to curl, the timeout expired."},
    {13, "FTP weird PASV reply, Curl couldn't parse the reply sent to the PASV request."},
    {14, "FTP weird 227 format. Curl couldn't parse the 227-line the server sent."},
    {15, "FTP can't get host. Couldn't resolve the host IP we got in the 227-line."},
    {16, "HTTP/2 error. A problem was detected in the HTTP2 framing layer. This is somewhat generic and can be one "
         "out of several problems, see the error message for details."},
    {17, "FTP couldn't set binary. Couldn't change transfer method to binary."},
    {18, "Partial file. Only a part of the file was transfered."},
    {19, "FTP couldn't download/access the given file, the RETR (or similar) command failed."},
    {20, "FTP write error. The transfer was reported bad by the server."},
    {21, "FTP quote error. A quote command returned error from the server."},
    {22, "HTTP page not retrieved. The requested url was not found or returned another error with the HTTP error "
         "code being 400 or above. This return code only appears if -f, --fail is used."},
    {23, "Write error. Curl couldn't write data to a local filesystem or similar."},
    {24, "Malformed user. User name badly specified."},
    {25, "FTP couldn't STOR file. The server denied the STOR operation, used for FTP uploading."},
    {26, "Read error. Various reading problems."},
    {27, "Out of memory. A memory allocation request failed."},
    {28, "Operation timeout. The specified time-out period was reached according to the conditions."},
    {29, "FTP couldn't set ASCII. The server returned an unknown reply."},
    {30, "FTP PORT failed. The PORT command failed. Not all FTP servers support the PORT command, try doing a "
         "transfer using PASV instead!"},
    {31, "FTP couldn't use REST. The REST command failed. This command is used for resumed FTP transfers."},
    {32, "FTP couldn't use SIZE. The SIZE command failed. The command is an extension to the original FTP protocol "
         "RFC 959."},
    {33, "HTTP range error. The range \"command\" didn't work."},
    {34, "HTTP post error. Internal post-request generation error."},
    {35, "SSL connect error. The SSL handshaking failed."},
    {36, "FTP bad download resume. Couldn't continue an earlier aborted download."},
    {37, "FILE couldn't read file. Failed to open the file. Permissions?"},
    {38, "LDAP cannot bind. LDAP bind operation failed."},
    {39, "LDAP search failed."},
    {40, "Library not found. The LDAP library was not found."},
    {41, "Function not found. A required LDAP function was not found."},
    {42, "Aborted by callback. An application told curl to abort the operation."},
    {43, "Internal error. A function was called with a bad parameter."},
    {44, "Internal error. A function was called in a bad order."},
    {45, "Interface error. A specified outgoing interface could not be used."},
    {46, "Bad password entered. An error was signaled when the password was entered."},
    {47, "Too many redirects. When following redirects, curl hit the maximum amount."},
    {48, "Unknown TELNET option specified."},
    {49, "Malformed telnet option."},
    {51, "The peer's SSL certificate or SSH MD5 fingerprint was not ok."},
    {52, "The server didn't reply anything, which here is considered an error."},
    {53, "SSL crypto engine not found."},
    {54, "Cannot set SSL crypto engine as default."},
    {55, "Failed sending network data."},
    {56, "Failure in receiving network data."},
    {57, "Share is in use (internal error)."},
    {58, "Problem with the local certificate."},
    {59, "Couldn't use specified SSL cipher."},
    {60, "Peer certificate cannot be authenticated with known CA certificates."},
    {61, "Unrecognized transfer encoding."},
    {62, "Invalid LDAP URL."},
    {63, "Maximum file size exceeded."},
};

std::vector<CurlExitText> BuildCurlExitTexts()
{
    std::vector<CurlExitText> rows;
    for (const CurlExitSource& source : kCurlExitSources) {
        // The braces set the whole row to zero, so the last byte of the text is already the
        // terminator that the copy below leaves untouched.
        CurlExitText row{};
        row.code = source.code;
        // The text of code 4 is longer than the field, for example, and its copy ends after "To
        // make curl able to do this, you".
        std::strncpy(row.text, source.text, sizeof(row.text) - 1); // cut to 159 characters
        rows.push_back(row);
    }
    // It has to be added last. Without it the lookup of an unknown code would run past the end of
    // the vector.
    rows.push_back(CurlExitText{}); // the end row: code 0, empty text
    return rows;
}

} // namespace

const CurlExitText* CurlExitTexts()
{
    // A local static is initialised once, even when several threads call at the same time. As the
    // vector is not changed afterwards, its rows do not move.
    static const std::vector<CurlExitText> rows = BuildCurlExitTexts();
    // The pointer stays valid until the program's statics are destroyed. The table keeps
    // ownership, so callers must not free it.
    return rows.data();
}

const char* LookupCurlExitText(std::int32_t code)
{
    const CurlExitText* row = CurlExitTexts();
    // Code 28 stops at the 28th row. Code 50 passes 49 and 51 to 63 and stops at the end row. Code
    // 0 fails the first test only at the end row, as no row before it has that code. Negative
    // codes end there too.
    while (row->code != 0 && row->code != code)
        ++row;
    // Never null: an unknown code gives the end row's empty text, so a caller can print the result
    // without a test, but has to look at the text to notice that the code was unknown.
    return row->text;
}
