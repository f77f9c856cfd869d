#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>
#include <vector>

// The find bar's searching, apart from any widget: the matches of a pattern in a text, as plain
// characters or, for the hex view, as bytes written in hex pairs.

// A match: its first character and its length in characters of the searched text.
struct TextMatch
{
    int start = 0;
    int length = 0;
    bool operator==(const TextMatch& other) const
    {
        return start == other.start && length == other.length;
    }
};

// Every match of pattern in text, overlapping ones included, in order; none for an empty pattern.
std::vector<TextMatch> FindText(QStringView text, QStringView pattern, bool matchCase);

// The bytes of a pattern of hex pairs, blanks between pairs or not ("0D 0A", "0d0a"); nothing when
// it is empty or not only whole hex pairs.
std::optional<QByteArray> ParseHexPattern(QStringView pattern);

// Every match of bytes among the hex pairs of text (the hex view's text: pairs separated by
// blanks, line breaks and labels, which are skipped), overlapping ones included, in order. A
// match runs from its first pair to its last, across line breaks.
std::vector<TextMatch> FindHexBytes(QStringView text, const QByteArray& bytes);

// The index of the match to go to from position (where the current match starts, or the cursor):
// the first that starts after it going forward, the last that starts before it going backward,
// wrapping around at the ends; -1 when there are none.
int NextMatchIndex(const std::vector<TextMatch>& matches, int position, bool forward);
