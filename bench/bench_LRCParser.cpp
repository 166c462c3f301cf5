// Parses a 10,000-line LRC text repeatedly and reports the time per parse.
#include "nowplaying/Lyrics.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

int main()
{
    constexpr int lineCount = 10000;
    constexpr int runs = 30;

    QString text = u"[ti:Benchmark]\n[ar:Nobody]\n[offset:0]\n\n"_s;
    for (int i = 0; i < lineCount; ++i) {
        const int centis = i * 47; // under 100 minutes in all
        text += u"[%1:%2.%3]Line %4 of the song, with a few more words in it\n"_s
                    .arg(centis / 6000, 2, 10, QChar(u'0'))
                    .arg(centis / 100 % 60, 2, 10, QChar(u'0'))
                    .arg(centis % 100, 2, 10, QChar(u'0'))
                    .arg(i);
    }

    std::vector<double> millis;
    qsizetype lines = 0;
    for (int run = 0; run < runs; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        const QList<LyricLine> parsed = LRCParser::parse(text);
        const auto end = std::chrono::steady_clock::now();
        lines = parsed.size();
        millis.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(millis.begin(), millis.end());
    std::printf("LRCParser::parse, %d lines (%lld parsed), %d runs: median %.2f ms, min %.2f ms, "
                "max %.2f ms (target < 20 ms)\n",
        lineCount, static_cast<long long>(lines), runs, millis[millis.size() / 2], millis.front(),
        millis.back());
    return lines == lineCount ? 0 : 1;
}
