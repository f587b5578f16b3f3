#pragma once
// Whether a scheduled sample may become the next test: the rule the schedule screen and the
// main window's "preparar" both ask, without a window.
#include <QString>
#include <optional>

#include "storage/agenda_amostras.h"

namespace korva {

// Why a sample may not be prepared, in the words the operator reads.
struct RecusaPreparo {
  QString mensagem;
  // Told as information, not as a warning: the sample is done, nothing went wrong.
  bool informacao = false;
};

// Absent when `amostra`, as read again from the store (absent: gone), may be prepared: any sample
// neither done nor cancelled, from the cloud as well as local ones. Judged by the display status.
std::optional<RecusaPreparo> recusa_preparo(
    const std::optional<agenda_amostras::ItemAgenda>& amostra);

}  // namespace korva
