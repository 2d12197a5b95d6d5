// A JSON value as plain data: what --json prints and what the Python module
// turns into Python objects, so that both read one structure. Objects keep
// their members in the order they were set.
#pragma once

#include <string>
#include <vector>

class Json {
public:
    enum class Kind { Null, Bool, Int, Real, String, Array, Object };

    Json() = default; // null
    static Json boolean(bool b);
    static Json integer(long long i);
    static Json real(double d); // written with six decimals: seconds, to the microsecond
    static Json string(std::string s);
    static Json array();
    static Json object();
    // A list of strings, the commonest array here.
    static Json strings(const std::vector<std::string>& items);

    // Arrays: appends item. Objects: sets key (a key set twice keeps its
    // first place, with the later value).
    Json& push(Json item);
    Json& set(const std::string& key, Json value);

    Kind kind() const { return kind_; }
    bool asBool() const { return bool_; }
    long long asInt() const { return int_; }
    double asReal() const { return real_; }
    const std::string& asString() const { return text_; }
    // Arrays: the items; objects: the values, in the order of keys().
    const std::vector<Json>& items() const { return items_; }
    const std::vector<std::string>& keys() const { return keys_; }
    // Objects: the value of key, or nullptr.
    const Json* find(const std::string& key) const;

    // The text: an object's members one a line, indented by two, each value
    // on its line; anything nested on one line. Ends without a newline.
    std::string dump() const;

private:
    void write(std::string& out) const;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    long long int_ = 0;
    double real_ = 0;
    std::string text_;
    std::vector<std::string> keys_;
    std::vector<Json> items_;
};

// text as a JSON string, quotes included: ", \ and control characters
// escaped, bytes from 0x80 on passed as they are (labels are UTF-8 or
// whatever the file held). A byte sequence that is not UTF-8 is replaced by
// U+FFFD, so that the output stays valid JSON.
std::string jsonQuoted(const std::string& text);
