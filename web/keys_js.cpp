// SPDX-License-Identifier: MIT
// keys_js.cpp - writes the page's keys.js: its template with the console's
// key table (displays/key_table.h) put in, so that the page takes the same
// keys as the native window. Run under node as the web edition is built:
//   keys_js keys.js.in keys.js
#include "displays/key_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: keys_js TEMPLATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string js = text.str();
    std::string table = "[\n";
    for (const ConsoleKey& k : console_keys) {
        if (!k.page) continue;
        table += "    [\"" + std::string(k.page) + "\", " + (k.shift ? "true" : "false") + ", [" +
                 (k.scan ? "0, " : "") + std::to_string(k.code) + "]],\n";
    }
    table += "]";
    const std::string mark = "@KEY_TABLE@";
    size_t at = js.find(mark);
    if (!in || at == std::string::npos) {
        std::fprintf(stderr, "keys_js: %s holds no %s\n", argv[1], mark.c_str());
        return 1;
    }
    js.replace(at, mark.size(), table);
    std::ofstream out(argv[2]);
    out << js;
    return out.flush() ? 0 : 1;
}
