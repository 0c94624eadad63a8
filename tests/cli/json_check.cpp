// SPDX-License-Identifier: MIT
#include "tests/cli/json_check.h"

#include <cctype>
#include <cstring>

namespace sdwcattest {

namespace {

class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : text_(text) {}

    bool WholeValue() {
        Space();
        if (!Value(0)) return false;
        Space();
        return at_ == text_.size();
    }

private:
    static constexpr int kMaxDepth = 64;

    bool More() const { return at_ < text_.size(); }
    char Peek() const { return More() ? text_[at_] : '\0'; }
    void Space() {
        while (More() && std::strchr(" \t\r\n", text_[at_])) ++at_;
    }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool Value(int depth) {
        if (depth > kMaxDepth) return false;
        switch (Peek()) {
            case '{':
                return Object(depth);
            case '[':
                return Array(depth);
            case '"':
                return String();
            case 't':
                return Literal("true");
            case 'f':
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return Number();
        }
    }

    bool Object(int depth) {
        Eat('{');
        Space();
        if (Eat('}')) return true;
        do {
            Space();
            if (!String()) return false;
            Space();
            if (!Eat(':')) return false;
            Space();
            if (!Value(depth + 1)) return false;
            Space();
        } while (Eat(','));
        return Eat('}');
    }

    bool Array(int depth) {
        Eat('[');
        Space();
        if (Eat(']')) return true;
        do {
            Space();
            if (!Value(depth + 1)) return false;
            Space();
        } while (Eat(','));
        return Eat(']');
    }

    bool String() {
        if (!Eat('"')) return false;
        while (More()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            const char escape = Peek();
            ++at_;
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (!std::isxdigit(static_cast<unsigned char>(Peek())) || !More())
                        return false;
                    else
                        ++at_;
            } else if (!std::strchr("\"\\/bfnrt", escape) || escape == '\0') {
                return false;
            }
        }
        return false;
    }

    bool Digits() {
        size_t start = at_;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
        return at_ > start;
    }

    bool Number() {
        Eat('-');
        if (Peek() == '0')
            ++at_;
        else if (!Digits())
            return false;
        if (Eat('.') && !Digits()) return false;
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

bool IsOneJsonValue(std::string_view text) { return JsonChecker(text).WholeValue(); }

}  // namespace sdwcattest
