#pragma once
// Writes each run of the test screen to the journal of runs: an observer of the run that turns
// its start, samples and end into the journal writer's calls. Never part of the result: the run
// does not read anything back from here.
#include <QString>
#include <functional>
#include <memory>

#include "run/execucao_ensaio.h"
#include "storage/diario_ensaios.h"

namespace korva {

class DiarioExecucao : public ObservadorEnsaio {
 public:
  // Watches `execucao` from now on; `agora` gives the local ISO time (default: the real clock).
  DiarioExecucao(ExecucaoEnsaio& execucao, std::unique_ptr<diario::GravadorDiario> gravador,
                 std::function<QString()> agora = {});
  // A run still open when the program closes is written as abandoned, then the writer stops.
  ~DiarioExecucao() override;
  DiarioExecucao(const DiarioExecucao&) = delete;
  DiarioExecucao& operator=(const DiarioExecucao&) = delete;

  diario::GravadorDiario& gravador() { return *gravador_; }

 private:
  void execucao_iniciada(const ExecucaoEnsaio& e) override;
  void amostra_registrada(const ExecucaoEnsaio&, double tempo_s, double carga_tf,
                          std::optional<int> registro) override;
  void execucao_invalidada(const ExecucaoEnsaio& e) override;
  void execucao_salva(const ExecucaoEnsaio& e) override;
  void execucao_descartada(const ExecucaoEnsaio& e) override;

  ExecucaoEnsaio& execucao_;
  std::unique_ptr<diario::GravadorDiario> gravador_;
  std::function<QString()> agora_;
};

}  // namespace korva
