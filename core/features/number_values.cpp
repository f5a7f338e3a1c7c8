/*
 * Replaces number tokens in feature text by their values. expand_number_values copies the text
 * from one dollar sign to the next and looks a bare name up directly, while a braced token goes to
 * Expression, a recursive descent parser with one method per precedence level. Failure travels up
 * as an empty optional, and the token then stays in the text.
 */
#include "core/features/number_values.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tv {
namespace {

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Integral values as integers, others as their shortest decimal form.
std::string number_text(double v) {
  // The bound keeps the cast within long long; NaN and infinities are ruled out before it. A
  // negative zero, as from truncating -0.5, prints as 0.
  if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// + - * / and parentheses over numbers and named values, as ordinary
// arithmetic reads them.
class Expression {
 public:
  Expression(std::string_view text, const std::map<std::string, double>& numbers)
      : text_(text), numbers_(numbers) {}

  std::optional<double> value() {
    std::optional<double> v = sum();
    blanks();
    // The whole text has to be used up: "2 3" yields 2 and is then refused for the rest. A result
    // that overflowed to infinity is refused too.
    if (!v || at_ != text_.size() || !std::isfinite(*v)) return std::nullopt;
    return v;
  }

 private:
  void blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Folding into v as it reads makes subtraction group from the left: 10 - 2 - 3 is 5. A failed
  // operand empties v, which ends the loop.
  std::optional<double> sum() {
    std::optional<double> v = product();
    while (v) {
      if (take('+')) {
        std::optional<double> r = product();
        v = r ? std::optional<double>(*v + *r) : std::nullopt;
      } else if (take('-')) {
        std::optional<double> r = product();
        v = r ? std::optional<double>(*v - *r) : std::nullopt;
      } else {
        break;
      }
    }
    return v;
  }
  std::optional<double> product() {
    std::optional<double> v = unary();
    while (v) {
      if (take('*')) {
        std::optional<double> r = unary();
        v = r ? std::optional<double>(*v * *r) : std::nullopt;
      } else if (take('/')) {
        std::optional<double> r = unary();
        v = r && *r != 0.0 ? std::optional<double>(*v / *r) : std::nullopt;
      } else {
        break;
      }
    }
    return v;
  }
  // A sign applies to the operand right after it, so 2 * -3 reads as -6; a parenthesis starts
  // again at sum().
  std::optional<double> unary() {
    if (take('-')) {
      std::optional<double> v = unary();
      return v ? std::optional<double>(-*v) : std::nullopt;
    }
    if (take('+')) return unary();
    if (take('(')) {
      std::optional<double> v = sum();
      return v && take(')') ? v : std::nullopt;
    }
    blanks();
    const std::size_t start = at_;
    // A leading digit always means a number here. In "2em" only the 2 is read, and value() refuses
    // the leftover letters.
    if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      double v = 0.0;
      auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), v);
      if (ec != std::errc()) return std::nullopt;
      at_ = static_cast<std::size_t>(end - text_.data());
      return v;
    }
    while (at_ < text_.size() && is_word(text_[at_])) ++at_;
    if (at_ == start) return std::nullopt;
    auto it = numbers_.find(std::string(text_.substr(start, at_ - start)));
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
  }

  std::string_view text_;
  // Held by reference, like the text view: both have to outlive the Expression.
  const std::map<std::string, double>& numbers_;
  std::size_t at_ = 0;
};

}  // namespace

std::string expand_number_values(std::string_view text, const std::map<std::string, double>& numbers) {
  if (numbers.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t dollar = text.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, dollar - i));
    i = dollar + 1;
    if (i < text.size() && text[i] == '{') {
      const std::size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        if (std::optional<double> v = Expression(text.substr(i + 1, close - i - 1), numbers).value()) {
          // Cuts towards zero: 35.8 gives 35 and -35.8 gives -35. A bare name below keeps its
          // fraction.
          out += number_text(std::trunc(*v));
          i = close + 1;
          continue;
        }
      }
    } else {
      std::size_t end = i;
      while (end < text.size() && is_word(text[end])) ++end;
      // The longest run of word characters is the name, so $stem2 never falls back to stem.
      auto it = end > i ? numbers.find(std::string(text.substr(i, end - i))) : numbers.end();
      if (it != numbers.end()) {
        out += number_text(it->second);
        i = end;
        continue;
      }
    }
    // Only the dollar sign is copied and the scan resumes right behind it, so a token nested in an
    // unreadable one is still replaced: with a = 5, "${$a}" becomes "${5}".
    out += '$';
  }
  return out;
}

}  // namespace tv
