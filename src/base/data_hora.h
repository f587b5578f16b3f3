#pragma once
// Local records carry local time in ISO 8601 to the second, without a zone (2026-08-11T14:03:27).
#include <QDateTime>
#include <QString>

namespace korva {

inline QString iso_local(const QDateTime& quando) {
  return quando.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

inline QString agora_iso_local() { return iso_local(QDateTime::currentDateTime()); }

}  // namespace korva
