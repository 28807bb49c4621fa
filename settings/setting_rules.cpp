// SPDX-License-Identifier: MIT
// setting_rules.cpp - what reading any owner's settings takes: the list of
// settings read for --help, a value as a message shows it, the refusal, and
// the kinds of value rules take.
#include <globe/setting_rules.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The settings noted, in the order they were first read.
static std::vector<std::pair<const char*, const char*>>& known()
{
    static std::vector<std::pair<const char*, const char*>> names_and_accepts;
    return names_and_accepts;
}

void setting_known(const char* name, const char* accepts)
{
    for (const auto& [n, a] : known())
        if (std::strcmp(n, name) == 0) return;
    known().emplace_back(name, accepts);
}

std::string settings_known()
{
    std::string lines;
    for (const auto& [name, accepts] : known()) {
        std::string line = "  " + std::string(name);
        line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
        lines += line + accepts + "\n";
    }
    return lines;
}

std::string setting_alternatives(const std::vector<std::string>& words)
{
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return list;
}

std::string setting_shown(const char* value)
{
    // Characters, each as it is shown: a control character as its escape.
    std::vector<std::string> shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        char escape[8];
        if (*p == '\n' || *p == '\t' || *p == '\r') {
            std::snprintf(escape, sizeof escape, "\\%c", *p == '\n' ? 'n' : *p == '\t' ? 't' : 'r');
            shown.push_back(escape);
        } else if (*p < 0x20 || *p == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", *p);
            shown.push_back(escape);
        } else if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {   // the controls U+0080 to U+009F
            std::snprintf(escape, sizeof escape, "\\u%04X", p[1]);
            shown.push_back(escape);
            ++p;
        } else if ((*p & 0xC0) == 0x80 && !shown.empty() && (uint8_t(shown.back()[0]) & 0x80)) {
            shown.back() += char(*p);   // the rest of a character of several bytes
        } else {
            shown.push_back(std::string(1, char(*p)));
        }
    }
    constexpr size_t at_most = 80, head = 60, tail = 19;
    std::string line;
    if (shown.size() <= at_most) {
        for (const std::string& c : shown) line += c;
        return line;
    }
    for (size_t i = 0; i < head; ++i) line += shown[i];
    line += "…";
    for (size_t i = shown.size() - tail; i < shown.size(); ++i) line += shown[i];
    return line;
}

bool setting_whole(const char* value, long long lo, long long hi, long long* n)
{
    size_t first = value[0] == '-' ? 1 : 0;
    if (value[first] < '0' || value[first] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(value, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    *n = v;
    return true;
}

bool setting_file(const char* value, const char* ending, std::string* out)
{
    size_t n = std::strlen(value), e = std::strlen(ending);
    if (n <= e || std::strcmp(value + n - e, ending) != 0) return false;
    *out = value;
    return true;
}

void settings_refuse(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", program_name(), line.c_str());
    std::exit(2);
}

const char* program_name() { return program_invocation_short_name; }
