#pragma once
// "VERIFICAR ATUALIZAÇÕES" and the silent check at start-up: asks the update server on a worker,
// offers a newer version, downloads it, backs the data up, and lets the program close for the
// installer, writing each step into the support screen's update line. One check or installation
// at a time; nothing is installed, and the program never closes, while a test is running or
// finished and not yet saved.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "service/atualizador.h"

namespace korva {

class FluxoAtualizacao : public QObject {
  Q_OBJECT
 public:
  struct Ganchos {
    QString versao_instalada;
    // A test running, or finished and not saved yet.
    std::function<bool()> ensaio_ativo;
    // Closes the program as its close button does.
    std::function<void()> fechar_aplicativo;
    // The blocking steps (workers); empty: the updater's own.
    std::function<std::optional<atualizador::ManifestoAtualizacao>()> consultar;
    std::function<QString(const atualizador::ManifestoAtualizacao&, const atualizador::Progresso&)>
        baixar;
    std::function<atualizador::Agendamento(const QString& instalador, const QString& versao)>
        preparar;
    std::function<void(const atualizador::Agendamento&)> iniciar;
  };

  FluxoAtualizacao(QWidget* janela, Ganchos ganchos);
  // A download in progress stops (its ".part" goes) when the window goes.
  ~FluxoAtualizacao() override;

  // The update line ("label_suporte_atualizacao") of the support screen, when it exists.
  void definir_linha_status(QLabel* linha);
  QLabel* linha_status() const { return linha_; }

  void verificar_atualizacoes_ui(bool silencioso = false);
  // A test was saved: an installation held back by it is offered again.
  void ensaio_salvo();

  bool atualizacao_em_processamento() const { return em_processamento_; }
  const QString& status() const { return status_; }
  const QString& cor_status() const { return cor_; }

 private:
  void definir_status(const QString& texto, const char* cor);
  void ao_consultar(std::optional<atualizador::ManifestoAtualizacao> manifesto,
                    std::optional<QString> erro, bool silencioso);
  void oferecer(const atualizador::ManifestoAtualizacao& m);
  void baixar(const atualizador::ManifestoAtualizacao& m);
  void ao_baixar(const atualizador::ManifestoAtualizacao& m, const QString& instalador);
  void ao_preparar(const atualizador::ManifestoAtualizacao& m,
                   const atualizador::Agendamento& agendamento);
  void adiar(const atualizador::ManifestoAtualizacao& m);
  void falhar(const QString& mensagem);
  // Runs `trabalho` on a named background thread and `depois` back on this object's thread.
  void em_segundo_plano(const char* nome, std::function<std::function<void()>()> trabalho);

  QWidget* janela_;
  Ganchos g_;
  QPointer<QLabel> linha_;
  bool em_processamento_ = false;
  QString status_;
  QString cor_;
  std::optional<atualizador::ManifestoAtualizacao> adiada_;
  int ultimo_percentual_ = -1;
  std::shared_ptr<std::atomic<bool>> parar_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korva
