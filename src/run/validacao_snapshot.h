#pragma once
// The check that an acquisition snapshot is fit to feed a run.
#include <QString>

#include "press/tipos_n1500.h"

namespace korva {

struct ValidacaoSnapshot {
  bool ok = false;
  QString motivo;
};
// Whether a snapshot may feed a run: online, with a load, with a time, at most 1.5 s old at
// `agora` (monotonic seconds). The first failing check gives the reason.
ValidacaoSnapshot validar_snapshot_hardware_para_ensaio(const SnapshotN1500& snap, double agora);

}  // namespace korva
