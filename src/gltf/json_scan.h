// A walk over JSON text that reads the names of an object's members and
// skips their values without building them: what telling a glTF file by its
// content, and finding its embedded buffers, need of the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kf::gltf {

struct JsonScan {
    std::string_view text;
    size_t at = 0;

    void blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    // Takes `c` after any blanks.
    bool take(char c) {
        blanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Whether the next value begins with `c` (not taken).
    bool next_is(char c) {
        blanks();
        return at < text.size() && text[at] == c;
    }
    // A string: `out` is its content as written, escapes included. (Found
    // by searching for its closing quote, which is fast for the long strings
    // of base64 data a file may hold; only a string with a backslash in it is
    // walked a character at a time.)
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const size_t start = at;
        size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) return false;
        if (text.substr(start, quote - start).find('\\') != std::string_view::npos) {
            while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? size_t{2} : size_t{1};
            if (at >= text.size()) return false;
            quote = at;
        }
        out = text.substr(start, quote - start);
        at = quote + 1;
        return true;
    }
    // A member's name and its colon.
    bool name(std::string_view& out) { return string(out) && take(':'); }
    // Any value, up to the comma or closing bracket that follows it at this
    // depth (brackets inside strings do not count).
    bool skip_value() {
        blanks();
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                std::string_view ignored;
                if (!string(ignored)) return false;
                continue;
            }
            if ((c == ',' || c == '}' || c == ']') && depth == 0) return true;
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            ++at;
        }
        return false;
    }
};

} // namespace kf::gltf
