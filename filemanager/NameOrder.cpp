#include "filemanager/NameOrder.h"

namespace filemanager {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The run of digits at `at` in `name`; `at` moves past it.
std::string_view DigitRun(std::string_view name, std::size_t& at) {
    const std::size_t start = at;
    while (at < name.size() && IsDigit(name[at])) ++at;
    return name.substr(start, at - start);
}

// Two runs of digits by their value: without leading zeros, the longer is
// the larger, and runs of one length compare digit by digit.
int CompareNumbers(std::string_view left, std::string_view right) {
    const auto significant = [](std::string_view digits) {
        const std::size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    left = significant(left);
    right = significant(right);
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

// Below 0 when `left` comes first, above when `right` does, 0 when the
// names are equal but for case and leading zeros.
int CompareNames(std::string_view left, std::string_view right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        if (IsDigit(left[l]) && IsDigit(right[r])) {
            const int numbers = CompareNumbers(DigitRun(left, l), DigitRun(right, r));
            if (numbers != 0) return numbers;
            continue;
        }
        const unsigned char a = Folded(left[l++]);
        const unsigned char b = Folded(right[r++]);
        if (a != b) return a < b ? -1 : 1;
    }
    // A name that ends where the other goes on comes first.
    return (l < left.size()) - (r < right.size());
}

}  // namespace

bool ComesFirstByName(std::string_view left, std::string_view right) {
    const int byName = CompareNames(left, right);
    return byName != 0 ? byName < 0 : left < right;
}

}  // namespace filemanager
