// SPDX-License-Identifier: MIT
// fuzz_settings.cpp - the settings as the environment could hold them: the
// input is lines of NAME=VALUE.
#include <globe/settings.h>

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> env;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        size_t eq = line.find('=');
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    Settings s;
    std::string error;
    settings_parse([&](const char* name) {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    }, &s, &error);
    return 0;
}
