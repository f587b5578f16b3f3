#pragma once
// The window thread's periodic tasks and the ordered shutdown.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

namespace korva {

// A task run first after `primeira_ms` and then every `periodo_ms` (0: once only). It re-arms
// after its work, even when the work threw, so one failure never stops it.
class TarefaPeriodica : public QObject {
  Q_OBJECT
 public:
  TarefaPeriodica(QObject* parent, QString nome, int primeira_ms, int periodo_ms,
                  std::function<void()> trabalho);
  void iniciar();
  void parar();
  // One run of the work now, the schedule unchanged (for tests).
  void executar_agora() { executar(); }
  // The work of a task whose service is wired after the window made it.
  void definir_trabalho(std::function<void()> trabalho) { trabalho_ = std::move(trabalho); }
  const QString& nome() const { return nome_; }
  int periodo_ms() const { return periodo_ms_; }
  int primeira_ms() const { return primeira_ms_; }
  long long execucoes() const { return execucoes_; }

 private:
  void executar();
  QString nome_;
  int primeira_ms_;
  int periodo_ms_;
  std::function<void()> trabalho_;
  QTimer timer_;
  long long execucoes_ = 0;
};

struct EtapaEncerramento {
  QString nome;
  std::function<void()> acao;
};

// Runs every step in order; a step that throws is reported on the console and the next one runs
// all the same. Returns the names of the steps that failed.
QStringList executar_encerramento(const std::vector<EtapaEncerramento>& etapas);

}  // namespace korva
