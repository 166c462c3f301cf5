#pragma once

#include <QString>
#include <QStringView>

// Words of ordinary length, `length` characters in all, ending in a full stop: lyrics lose their
// trailing blanks on the way in.
inline QString longText(
    qsizetype length, QStringView words = u"and the night goes on without an end in sight ")
{
    QString text;
    text.reserve(length + words.size());
    while (text.size() < length)
        text += words;
    text.truncate(length);
    if (!text.isEmpty())
        text.back() = u'.';
    return text;
}
