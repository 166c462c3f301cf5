#pragma once

#include <QString>
#include <QUrl>

// The application's fixed texts and links.
namespace AppInfo {

[[nodiscard]] const QString &name();
[[nodiscard]] const QString &description();
[[nodiscard]] const QUrl &websiteURL();
[[nodiscard]] const QUrl &socialURL();
[[nodiscard]] const QUrl &privacyPolicyURL();
[[nodiscard]] const QUrl &termsURL();
// A bare address, without "mailto:".
[[nodiscard]] const QString &feedbackEmail();
[[nodiscard]] const QUrl &updateFeedURL();
// "Version " and the application's version, or "Version —" when it is missing or empty;
// worked out afresh on every call.
[[nodiscard]] QString version();
[[nodiscard]] const QString &copyright();

} // namespace AppInfo
