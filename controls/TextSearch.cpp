/*
 * Searches a text without any widget. FindText and FindHexBytes return matches sorted by start,
 * and NextMatchIndex relies on that order for its binary search. Hex search turns the pattern into
 * bytes with ParseHexPattern. It then reads the shown text as a byte sequence whose entries
 * remember their character offsets, so that byte matches map back to character ranges.
 */
#include "controls/TextSearch.h"

#include <algorithm>

namespace {

// Gives the value 0 to 15 of an ASCII hex digit in either case, and -1 for any other character.
int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsBlank(QChar ch)
{
    // A paragraph separator counts as a blank along with space, LF and tab; CR does not.
    return ch == u' ' || ch == u'\n' || ch == u'\t' || ch == QChar::ParagraphSeparator;
}

} // namespace

std::vector<TextMatch> FindText(QStringView text, QStringView pattern, bool matchCase)
{
    std::vector<TextMatch> matches;
    if (pattern.isEmpty())
        return matches;
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int length = static_cast<int>(pattern.size());
    // Each search starts one character after the last match, so overlapping matches count.
    for (qsizetype at = text.indexOf(pattern, 0, sensitivity); at >= 0;
         at = text.indexOf(pattern, at + 1, sensitivity)) {
        matches.push_back({static_cast<int>(at), length});
    }
    return matches;
}

std::optional<QByteArray> ParseHexPattern(QStringView pattern)
{
    QByteArray bytes;
    // Holds -1 while no pair is open, else the first digit of the pending pair.
    int high = -1;
    for (const QChar ch : pattern) {
        if (IsBlank(ch)) {
            if (high >= 0)
                return std::nullopt; // a lone digit
            continue;
        }
        const int digit = HexDigit(ch);
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            // For example, "0D 0A" gives 0x0D then 0x0A, while "0 D" fails at the blank because a
            // digit is pending.
            bytes.append(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    // An odd count of digits, or a pattern of only blanks, gives nothing.
    if (high >= 0 || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::vector<TextMatch> FindHexBytes(QStringView text, const QByteArray& bytes)
{
    std::vector<TextMatch> matches;
    if (bytes.isEmpty())
        return matches;
    // The pairs of the text as bytes, each with where it starts; a word that is not one pair of
    // hex digits (a label) is no byte.
    QByteArray shown;
    std::vector<int> starts;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < size && !IsBlank(text[end]))
            ++end;
        // Only words of exactly two hex digits become bytes; "0D," or a four-letter label is
        // skipped whole.
        if (end - at == 2) {
            const int high = HexDigit(text[at]);
            const int low = HexDigit(text[at + 1]);
            if (high >= 0 && low >= 0) {
                shown.append(static_cast<char>(high << 4 | low));
                starts.push_back(static_cast<int>(at));
            }
        }
        at = end;
    }
    // Searching again from at + 1 finds overlapping byte matches too.
    for (qsizetype at = shown.indexOf(bytes); at >= 0; at = shown.indexOf(bytes, at + 1)) {
        const int first = starts[static_cast<std::size_t>(at)];
        const int last = starts[static_cast<std::size_t>(at + bytes.size() - 1)];
        // The match ends after the last pair's two digits, so blanks and labels in between lie
        // inside it: pairs starting at 0 and 10 give start 0, length 12.
        matches.push_back({first, last + 2 - first});
    }
    return matches;
}

int NextMatchIndex(const std::vector<TextMatch>& matches, int position, bool forward)
{
    if (matches.empty())
        return -1;
    const auto byStart = [](const TextMatch& match, int at) { return match.start < at; };
    if (forward) {
        // Going forward, lower_bound on position + 1 finds the first start after position, and the
        // end wraps to 0: with starts 0, 5 and 9, position 5 gives 2 and position 9 gives 0.
        const auto next = std::lower_bound(matches.begin(), matches.end(), position + 1, byStart);
        return next == matches.end() ? 0 : static_cast<int>(next - matches.begin());
    }
    // Going backward, the match before the first start at or after position is chosen, and none
    // before wraps to the last: with starts 0, 5 and 9, position 5 gives 0 and position 0 gives 2.
    const auto next = std::lower_bound(matches.begin(), matches.end(), position, byStart);
    return next == matches.begin() ? static_cast<int>(matches.size()) - 1
                                   : static_cast<int>(next - matches.begin()) - 1;
}
