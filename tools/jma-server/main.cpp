// Serves the files of one folder under /bosai/quake/data/ on 127.0.0.1, as JMA's
// earthquake information endpoint would:
//   jma-server <folder> [port]     (default port 8089)
// then set "JmaQuake=http://127.0.0.1:8089/bosai/quake/data/" in the [Endpoints]
// section of Tavrio.ini. Only plain file names are served; anything with a path
// separator or "..", or a missing file, gets 404.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <httplib.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [port]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int port = argc > 2 ? std::atoi(argv[2]) : 8089;
    httplib::Server server;
    server.Get(R"(/bosai/quake/data/([^/]+))",
        [&folder](const httplib::Request &request, httplib::Response &response) {
            const std::string name = request.matches[1];
            std::ifstream file;
            if (name.find("..") == std::string::npos && name.find('\\') == std::string::npos)
                file.open(folder + "/" + name, std::ios::binary);
            if (!file) {
                response.status = 404;
                return;
            }
            std::ostringstream body;
            body << file.rdbuf();
            response.set_content(body.str(), "application/json");
            std::printf("served %s\n", name.c_str());
            std::fflush(stdout);
        });
    std::printf("serving %s on http://127.0.0.1:%d/bosai/quake/data/\n", folder.c_str(), port);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
