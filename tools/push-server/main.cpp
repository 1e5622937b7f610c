// A stand-in for the push service: listens on 127.0.0.1 and prints each message it
// receives (path, Authorization header masked, body), answering with a fixed status.
//
//   push-server [port] [status]      defaults: 8089 200

#include <cstdio>
#include <cstdlib>
#include <string>

#include <httplib.h>

int main(int argc, char **argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 8089;
    const int status = argc > 2 ? std::atoi(argv[2]) : 200;
    httplib::Server server;
    server.Post(".*", [status](const httplib::Request &req, httplib::Response &res) {
        // The server key is a secret: show only that one was sent.
        const std::string auth = req.get_header_value("Authorization");
        std::printf("POST %s  Authorization: %s\n%s\n\n", req.path.c_str(),
            auth.rfind("key=", 0) == 0 && auth.size() > 4 ? "key=***" : "(none)", req.body.c_str());
        std::fflush(stdout);
        res.status = status;
        res.set_content("{\"multicast_id\":1,\"success\":1,\"failure\":0}", "application/json");
    });
    std::printf(
        "push-server listening on http://127.0.0.1:%d/fcm/send (answers %d)\n", port, status);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
