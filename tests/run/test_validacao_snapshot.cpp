/*
 * Checks that validar_snapshot_hardware_para_ensaio accepts a usable N1500 reading and otherwise
 * returns the text for the condition that failed. Each table row edits a good snapshot, and the
 * current time is passed as an argument, so no device or clock is involved. Readings are stamped
 * 100.0, so 101.5 makes one 1.5 s old, which passes, and 102.3 one 2.3 s old, which does not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "run/validacao_snapshot.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

TEST(ValidacaoSnapshot, MotivoDaPrimeiraFalha) {
  auto bom = [] {
    SnapshotN1500 s;
    s.online = true;
    s.erro = "";
    s.valor_tf = 1.0;
    s.sample_time = 100.0;
    s.seq = 4;
    return s;
  };
  struct Caso {
    const char* nome;
    std::function<void(SnapshotN1500&)> mudar;
    double agora;
    bool ok;
    QString motivo;
  } casos[] = {
      {"em dia", [](SnapshotN1500&) {}, 101.5, true, ""},
      {"offline com erro",
       [](SnapshotN1500& s) {
         s.online = false;
         // The expected text has no outer blanks, so the device's error must come back trimmed.
         s.erro = "  Porta fechada. ";
       },
       100.0, false, "Porta fechada."},
      {"offline sem erro",
       [](SnapshotN1500& s) {
         s.online = false;
         // A blank error counts as none and gives the generic offline text.
         s.erro = " ";
       },
       100.0, false, "N1500 offline."},
      {"sem carga", [](SnapshotN1500& s) { s.valor_tf.reset(); }, 100.0, false,
       "N1500 online, mas ainda sem leitura válida de carga."},
      {"sem tempo", [](SnapshotN1500& s) { s.sample_time.reset(); }, 100.0, false,
       "N1500 online, mas a leitura ainda não possui referência de tempo."},
      {"tempo invalido", [](SnapshotN1500& s) { s.sample_time = NAN; }, 100.0, false,
       "Não foi possível validar a idade da leitura do N1500."},
      {"velha", [](SnapshotN1500&) {}, 102.3, false,
       "A última leitura do N1500 está desatualizada (2.3 s)."},
      {"no limite", [](SnapshotN1500&) {}, 101.5, true, ""},
  };
  for (const auto& c : casos) {
    SnapshotN1500 s = bom();
    c.mudar(s);
    const auto v = validar_snapshot_hardware_para_ensaio(s, c.agora);
    EXPECT_EQ(v.ok, c.ok) << c.nome;
    EXPECT_EQ(v.motivo, c.motivo) << c.nome;
  }
}

}  // namespace
}  // namespace korva
