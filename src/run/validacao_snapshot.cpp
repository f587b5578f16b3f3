/*
 * Tests a hardware reading step by step, with the optional load and time dereferenced only once
 * known to be present, and returns at the first refusal.
 */
#include "run/validacao_snapshot.h"

#include <cmath>

#include "base/formato.h"

namespace korva {

ValidacaoSnapshot validar_snapshot_hardware_para_ensaio(const SnapshotN1500& snap, double agora) {
  if (!snap.online) {
    const QString erro = snap.erro.trimmed();
    return {false, erro.isEmpty() ? QStringLiteral("N1500 offline.") : erro};
  }
  if (!snap.valor_tf || !std::isfinite(*snap.valor_tf))
    return {false, QStringLiteral("N1500 online, mas ainda sem leitura válida de carga.")};
  if (!snap.sample_time)
    return {false,
            QStringLiteral("N1500 online, mas a leitura ainda não possui referência de tempo.")};
  const double idade = agora - *snap.sample_time;
  if (!std::isfinite(idade))
    return {false, QStringLiteral("Não foi possível validar a idade da leitura do N1500.")};
  // Strictly greater: at `agora` 100.0 a sample from 98.5 still passes, while one from 98.0 is 2.0
  // s old and refused.
  if (idade > LIMITE_AMOSTRA_HARDWARE_S)
    return {false, QStringLiteral("A última leitura do N1500 está desatualizada (%1 s).")
                       .arg(formatar_ponto(idade, 1))};
  return {true, {}};
}

}  // namespace korva
