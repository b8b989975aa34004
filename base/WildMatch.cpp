#include "base/WildMatch.h"

#include <vector>

bool TWildMatch::Matches(const QString& text, const QString& pattern) const {
    const QString t = MatchCase ? text : text.toUpper();
    const QString p = MatchCase ? pattern : pattern.toUpper();

    // Whether text[i..] matches pattern[j..] under the rules: the pattern is consumed together
    // with the text; once either is used up the match holds only when both are, or when the
    // pattern's rest is exactly one WildString. Memoised, so many stars never backtrack
    // exponentially.
    const qsizetype n = t.size();
    const qsizetype m = p.size();
    std::vector<signed char> memo(static_cast<size_t>((n + 1) * (m + 1)), -1);
    auto idx = [m](qsizetype i, qsizetype j) { return static_cast<size_t>(i * (m + 1) + j); };

    // Iterative evaluation from the ends, so that long names cannot exhaust the stack.
    for (qsizetype i = n; i >= 0; --i) {
        for (qsizetype j = m; j >= 0; --j) {
            bool r;
            if (i == n || j == m) {
                const qsizetype rest = m - j;
                r = (i == n && j == m) || (rest == 1 && p[j] == WildString);
            } else if (p[j] == WildChar) {
                r = memo[idx(i + 1, j + 1)] == 1;
            } else if (p[j] == WildString) {
                // The star is dropped, then text characters are dropped one by one until the
                // rest matches or the text is empty.
                r = false;
                for (qsizetype k = i; k < n && !r; ++k)
                    r = memo[idx(k, j + 1)] == 1;
                if (!r)
                    r = memo[idx(n, j + 1)] == 1;
            } else {
                r = p[j] == t[i] && memo[idx(i + 1, j + 1)] == 1;
            }
            memo[idx(i, j)] = r ? 1 : 0;
        }
    }
    return memo[idx(0, 0)] == 1;
}
