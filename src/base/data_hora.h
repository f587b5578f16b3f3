#pragma once
// Local records carry local time in ISO 8601 to the second, without a zone (2026-08-11T14:03:27).
#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>

namespace korva {

inline QString iso_local(const QDateTime& quando) {
  return quando.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

inline QString agora_iso_local() { return iso_local(QDateTime::currentDateTime()); }

// The clock of a module whose tests move time: the system clock unless one was put in place.
// Read and replaced from any thread.
class RelogioSubstituivel {
 public:
  void definir(std::function<QDateTime()> relogio) {
    std::lock_guard trava(mutex_);
    relogio_ = std::move(relogio);
  }
  QDateTime agora() const {
    std::function<QDateTime()> r;
    {
      std::lock_guard trava(mutex_);
      r = relogio_;
    }
    return r ? r().toLocalTime() : QDateTime::currentDateTime();
  }

 private:
  mutable std::mutex mutex_;
  std::function<QDateTime()> relogio_;
};

}  // namespace korva
