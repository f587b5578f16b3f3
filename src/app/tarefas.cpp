/*
 * Runs repeated work on a single-shot timer that is started again only after the work returns, so
 * a slow run delays the next one instead of piling up behind it. The shutdown walks its steps in
 * list order on the caller's thread. Both turn an exception into a console warning and carry on.
 */
#include "app/tarefas.h"

#include <cstdio>
#include <exception>

namespace korva {

TarefaPeriodica::TarefaPeriodica(QObject* parent, QString nome, int primeira_ms, int periodo_ms,
                                 std::function<void()> trabalho)
    : QObject(parent),
      nome_(std::move(nome)),
      primeira_ms_(primeira_ms),
      periodo_ms_(periodo_ms),
      trabalho_(std::move(trabalho)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TarefaPeriodica::executar);
}

void TarefaPeriodica::iniciar() { timer_.start(primeira_ms_); }
void TarefaPeriodica::parar() { timer_.stop(); }

void TarefaPeriodica::executar() {
  ++execucoes_;
  try {
    if (trabalho_) trabalho_();
  } catch (const std::exception& e) {
    std::printf("Aviso: tarefa '%s' falhou: %s\n", qUtf8Printable(nome_), e.what());
    std::fflush(stdout);
  } catch (...) {
    std::printf("Aviso: tarefa '%s' falhou.\n", qUtf8Printable(nome_));
    std::fflush(stdout);
  }
  // The period counts from the end of the work: 1000 ms with 300 ms of work starts runs about 1300
  // ms apart.
  if (periodo_ms_ > 0) timer_.start(periodo_ms_);
}

QStringList executar_encerramento(const std::vector<EtapaEncerramento>& etapas) {
  QStringList falhas;
  for (const auto& etapa : etapas) {
    try {
      // A step without an action counts as done, not as a failure.
      if (etapa.acao) etapa.acao();
    } catch (const std::exception& e) {
      std::printf("Aviso: falha ao encerrar %s: %s\n", qUtf8Printable(etapa.nome), e.what());
      std::fflush(stdout);
      falhas << etapa.nome;
    } catch (...) {
      std::printf("Aviso: falha ao encerrar %s.\n", qUtf8Printable(etapa.nome));
      std::fflush(stdout);
      falhas << etapa.nome;
    }
  }
  return falhas;
}

}  // namespace korva
