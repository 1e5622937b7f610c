// A stand-in for the push services: listens on 127.0.0.1 and prints each message it
// receives, with secrets masked, answering the sends with a fixed status.
//
//   push-server [port] [status]      defaults: 8089 200
//
//   POST /fcm/send                     the legacy FCM document (Notification SendUrl)
//   POST /ntfy/<topic>                 an ntfy topic (NtfyUrl)
//   POST /webhook/<anything>           a JSON webhook (WebhookUrl)
//   POST /token                        FCM v1's token endpoint (the key file's token_uri)
//   POST /v1/projects/<p>/messages:send  FCM v1's send (the FcmV1Send endpoint: the
//                                      server's root)
//
// The token endpoint prints the JWT's claims and issues a token for an hour; it does not
// check the signature (it has no public key), the program's tests do.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <httplib.h>

namespace {

std::mutex g_mutex;
std::set<std::string> g_issued;
std::atomic<int> g_tokens{0};

// Shows that a secret was sent, never the secret.
std::string Masked(const std::string &value)
{
    if (value.empty())
        return "(none)";
    const size_t blank = value.find(' ');
    return (blank == std::string::npos ? std::string() : value.substr(0, blank + 1)) + "***";
}

std::string FromBase64(std::string text)
{
    for (char &c : text) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (const char c : text) {
        const char *table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char *at = c ? std::strchr(table, c) : nullptr;
        if (!at)
            continue;
        value = (value << 6) | static_cast<unsigned>(at - table);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return out;
}

// ntfy's RFC 2047 titles, shown as text.
std::string HeaderText(const std::string &value)
{
    const std::string head = "=?UTF-8?B?";
    if (value.rfind(head, 0) == 0 && value.size() > head.size() + 2
        && value.compare(value.size() - 2, 2, "?=") == 0)
        return FromBase64(value.substr(head.size(), value.size() - head.size() - 2));
    return value;
}

void Print(const char *service, const httplib::Request &req, const std::string &details)
{
    std::lock_guard lock(g_mutex);
    std::printf(
        "%s  POST %s\n%s%s\n\n", service, req.path.c_str(), details.c_str(), req.body.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 8089;
    const int status = argc > 2 ? std::atoi(argv[2]) : 200;
    httplib::Server server;

    server.Post("/fcm/send", [status](const httplib::Request &req, httplib::Response &res) {
        Print("FCM", req, "Authorization: " + Masked(req.get_header_value("Authorization")) + "\n");
        res.status = status;
        res.set_content("{\"multicast_id\":1,\"success\":1,\"failure\":0}", "application/json");
    });

    server.Post(R"(/ntfy/.*)", [status](const httplib::Request &req, httplib::Response &res) {
        Print("ntfy", req,
            "Title: " + HeaderText(req.get_header_value("Title")) + "\nPriority: "
                + req.get_header_value("Priority") + "\nTags: " + req.get_header_value("Tags")
                + "\nAuthorization: " + Masked(req.get_header_value("Authorization")) + "\n");
        res.status = status;
        res.set_content(status == 200 ? R"({"id":"push-server","event":"message"})"
                                      : R"({"code":40101,"http":401,"error":"unauthorized"})",
            "application/json");
    });

    server.Post(R"(/webhook/.*)", [status](const httplib::Request &req, httplib::Response &res) {
        // The path of a webhook is its password.
        httplib::Request shown = req;
        shown.path = "/webhook/***";
        Print("Webhook", shown, "");
        res.status = status;
        res.set_content(status == 200 ? "ok" : "invalid_token", "text/plain");
    });

    server.Post("/token", [](const httplib::Request &req, httplib::Response &res) {
        const std::string assertion = req.get_param_value("assertion");
        const size_t dot1 = assertion.find('.');
        const size_t dot2 = assertion.find('.', dot1 == std::string::npos ? 0 : dot1 + 1);
        std::string claims = dot2 == std::string::npos
            ? std::string("(no JWT)")
            : FromBase64(assertion.substr(dot1 + 1, dot2 - dot1 - 1));
        const std::string token = "ya29.push-server-" + std::to_string(++g_tokens);
        {
            std::lock_guard lock(g_mutex);
            g_issued.insert(token);
            std::printf("FCM v1 token  grant_type=%s\nclaims: %s\n\n",
                req.get_param_value("grant_type").c_str(), claims.c_str());
            std::fflush(stdout);
        }
        res.set_content(
            R"({"access_token":")" + token + R"(","expires_in":3599,"token_type":"Bearer"})",
            "application/json");
    });

    server.Post(R"(/v1/projects/([^/]+)/messages:send)",
        [status](const httplib::Request &req, httplib::Response &res) {
            const std::string auth = req.get_header_value("Authorization");
            bool known = false;
            {
                std::lock_guard lock(g_mutex);
                known = auth.rfind("Bearer ", 0) == 0 && g_issued.count(auth.substr(7)) > 0;
            }
            Print("FCM v1", req,
                "Authorization: " + Masked(auth) + (known ? "" : " (not issued here)") + "\n");
            if (!known) {
                res.status = 401;
                res.set_content(
                    R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})",
                    "application/json");
                return;
            }
            res.status = status;
            res.set_content(status == 200
                    ? R"({"name":"projects/)" + req.matches[1].str() + R"(/messages/1"})"
                    : R"({"error":{"code":)" + std::to_string(status)
                        + R"(,"message":"refused by push-server","status":"FAILED_PRECONDITION"}})",
                "application/json");
        });

    std::printf("push-server listening on http://127.0.0.1:%d (sends answer %d):\n"
                "  /fcm/send  /ntfy/<topic>  /webhook/<path>  /token  "
                "/v1/projects/<p>/messages:send\n",
        port, status);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
