/*
 * Holds a JSON value as a tagged tree and turns it into text. The static makers set the kind and
 * the one field that belongs to it; push and set then grow arrays and objects, and return the
 * value itself so that calls can be chained. Arrays and objects share items_, and an object pairs
 * keys_[k] with items_[k], so the two lists must keep equal length. dump lays out the top level
 * and leaves the values to write, which calls itself for nested ones and sends keys and strings
 * through jsonQuoted.
 */
#include "driver/json.h"

#include <cmath>
#include <cstdio>

Json Json::boolean(bool b) {
    Json j;
    j.kind_ = Kind::Bool;
    j.bool_ = b;
    return j;
}

Json Json::integer(long long i) {
    Json j;
    j.kind_ = Kind::Int;
    j.int_ = i;
    return j;
}

Json Json::real(double d) {
    Json j;
    j.kind_ = Kind::Real;
    j.real_ = d;
    return j;
}

Json Json::string(std::string s) {
    Json j;
    j.kind_ = Kind::String;
    j.text_ = std::move(s);
    return j;
}

Json Json::array() {
    Json j;
    j.kind_ = Kind::Array;
    return j;
}

Json Json::object() {
    Json j;
    j.kind_ = Kind::Object;
    return j;
}

// The strings are copied, so the caller's list is left as it was.
Json Json::strings(const std::vector<std::string>& items) {
    Json j = array();
    j.items_.reserve(items.size());
    for (const std::string& s : items) j.items_.push_back(string(s));
    return j;
}

// For arrays only: the kind is not checked, and an item added to an object would have no key and
// shift the pairing of keys_ and items_.
Json& Json::push(Json item) {
    items_.push_back(std::move(item));
    return *this;
}

// A linear search keeps keys unique and in order of first use: setting a, b and then a again
// leaves a first, with the new value.
Json& Json::set(const std::string& key, Json value) {
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k] == key) {
            items_[k] = std::move(value);
            return *this;
        }
    keys_.push_back(key);
    items_.push_back(std::move(value));
    return *this;
}

// The pointer leads into items_, so a later set or push on this object may leave it dangling.
// Kinds other than objects have no keys and give nullptr.
const Json* Json::find(const std::string& key) const {
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k] == key) return &items_[k];
    return nullptr;
}

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when none starts there.
size_t utf8Length(const std::string& s, size_t i) {
    // Unsigned bytes are needed here: where char is signed, bytes from 0x80 on would be negative
    // and fail the range tests.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    unsigned min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        // Continuation bytes, lead bytes that no valid sequence uses, and also plain ASCII, which
        // jsonQuoted handles before it calls this.
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end on a sequence cut short.
    if (i + n > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte: 5, 4 or 3 for n of 2, 3 or 4. For C3 A9
    // this gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses code points written longer than needed (E0 80 80 decodes to 0, below 0x800), those
    // past the Unicode range and the surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

std::string jsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = utf8Length(text, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                // Only one byte is skipped, so that valid text right after a broken sequence
                // survives. A lone E2 82 therefore becomes two replacement characters.
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Appends to out in compact form, with no spaces or line breaks; recursion goes as deep as the
// value is nested.
void Json::write(std::string& out) const {
    switch (kind_) {
    case Kind::Null:
        out += "null";
        break;
    case Kind::Bool:
        out += bool_ ? "true" : "false";
        break;
    case Kind::Int:
        out += std::to_string(int_);
        break;
    case Kind::Real: {
        // JSON has no infinities; a time is never one.
        char buf[64];
        // Infinities and NaN come out as 0.000000, and 1.5 as 1.500000.
        std::snprintf(buf, sizeof buf, "%.6f", std::isfinite(real_) ? real_ : 0.0);
        out += buf;
        break;
    }
    case Kind::String:
        out += jsonQuoted(text_);
        break;
    case Kind::Array:
        out += '[';
        for (size_t k = 0; k < items_.size(); ++k) {
            if (k > 0) out += ',';
            items_[k].write(out);
        }
        out += ']';
        break;
    case Kind::Object:
        out += '{';
        for (size_t k = 0; k < keys_.size(); ++k) {
            if (k > 0) out += ',';
            out += jsonQuoted(keys_[k]);
            out += ':';
            items_[k].write(out);
        }
        out += '}';
        break;
    }
}

std::string Json::dump() const {
    // An empty object takes this way too and prints as {} instead of braces on two lines.
    if (kind_ != Kind::Object || keys_.empty()) {
        std::string out;
        write(out);
        return out;
    }
    std::string out = "{\n";
    for (size_t k = 0; k < keys_.size(); ++k) {
        out += "  " + jsonQuoted(keys_[k]) + ": ";
        items_[k].write(out);
        // The last member gets no comma, which JSON forbids there. With a = 1 and b = [2,3] the
        // lines between the braces are "a": 1, and "b": [2,3], each indented by two.
        out += k + 1 < keys_.size() ? ",\n" : "\n";
    }
    return out + "}";
}
