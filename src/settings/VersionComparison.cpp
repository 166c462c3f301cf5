/*
 * Orders version texts by walking both in step, digit runs by value and the rest character by
 * character. So "1.10" is newer than "1.9", and equal texts are not newer than each other.
 */
#include "settings/VersionComparison.h"

namespace {

// Compares two digit runs by value without converting them, so no length overflows.
int compareDigitRuns(QStringView a, QStringView b)
{
    auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros < run.size() && run[zeros].digitValue() == 0)
            ++zeros;
        // "007" becomes "7" and "000" becomes empty, which equals a stripped "0".
        return run.sliced(zeros);
    };
    a = significant(a);
    b = significant(b);
    // Without leading zeros the longer run is the larger number: "10" over "9".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int da = a[i].digitValue();
        const int db = b[i].digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from].isDigit())
        ++from;
    return from;
}

int compareNumerically(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            if (const int order = compareDigitRuns(a.sliced(i, endA - i), b.sliced(j, endB - j)))
                return order;
            // The runs may differ in length, as in "1.02" and "1.2", so each text keeps its own
            // index.
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // Whatever is left over wins: "1.0.0" and "1.0-beta" both order after "1.0".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool isNewer(QStringView version, QStringView than)
{
    return compareNumerically(version, than) > 0;
}
