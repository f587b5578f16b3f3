#pragma once
// The schedule and workspace sync with the cloud: the laboratory's samples merged into the
// schedule and the workspace's tests imported, on the worker "KDX-Agenda-Cloud"; then, on the UI
// thread, the workspace's company, press and configuration made current through the session and
// the batch confirmed. One run at a time; a test in progress is never touched: the profiles and
// the confirmation wait until the run has ended.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/arquivo_json.h"

namespace korva {

class KorvaCloudService;
class Sessao;

inline constexpr const char* TITULO_AGENDA_CLOUD = "Agenda do Korva Cloud";
inline constexpr double INTERVALO_MINIMO_SINCRONIZACAO_S = 60.0;

// What one run did.
struct ContagemSincronizacao {
  int recebidas = 0, novas = 0, atualizadas = 0, ignoradas = 0;
  int ensaios_importados = 0, ensaios_vinculados = 0, relatorios_enfileirados = 0;
};

class SincronizacaoAgenda : public QObject {
  Q_OBJECT
 public:
  // What the run reaches on the UI thread; each does nothing when empty.
  struct Ganchos {
    // The schedule screen's cloud line and sync button (when that screen exists).
    std::function<void(const QString& texto, const char* cor)> estado;
    std::function<void(bool sincronizando)> botao;
    std::function<void(const QString& titulo, const QString& texto)> informar;
    std::function<void(const QString& titulo, const QString& texto)> avisar;
    // A test is under way or finished and not saved: nothing of the press may change now.
    std::function<bool()> ensaio_ativo;
    // After a success: the schedule table (or the home summary) and the history when shown.
    std::function<void()> recarregar;
    // The home's cloud indicator, after every run.
    std::function<void()> atualizar_indicador;
  };
  // The worker's steps, replaceable by tests (default: the real downloads, merge and import).
  struct Etapas {
    std::function<ContagemSincronizacao(KorvaCloudService&, Json& lote)> executar;
  };

  SincronizacaoAgenda(KorvaCloudService& cloud, Sessao& sessao, Ganchos ganchos,
                      QObject* parent = nullptr);
  ~SincronizacaoAgenda() override;

  void definir_etapas(Etapas etapas) { etapas_ = std::move(etapas); }
  // Seconds on a monotonic clock (default steady_clock).
  void definir_relogio(std::function<double()> relogio) { relogio_ = std::move(relogio); }

  // Starts a run unless one is under way, the installation is not signed in, or the interval is
  // respected and the last success is under 60 s old. True when a run started.
  bool sincronizar_agenda_cloud(bool silencioso = false, bool respeitar_intervalo = false);

  bool em_andamento() const { return em_andamento_; }
  double ultima_sincronizacao() const { return ultima_; }
  const QString& ultima_sincronizacao_texto() const { return ultima_texto_; }
  // The workspace records and the confirmation still waiting for the test to end.
  bool perfis_pendentes() const { return pendente_.has_value(); }

  // The worker's outcome handed to the UI thread (public for tests that drive it directly).
  void finalizar_sincronizacao(bool silencioso, std::optional<ContagemSincronizacao> contagem,
                               Json lote, QString erro);

  // The worker's default steps.
  static ContagemSincronizacao executar_etapas(KorvaCloudService& cloud, Json& lote);
  // Worker threads of this kind still alive in the process.
  static int workers_no_processo();

 Q_SIGNALS:
  // A run's completion was handled (ok: it succeeded).
  void concluida(bool ok);
  // The waiting workspace records were made current and the batch confirmed.
  void perfis_aplicados();

 private:
  void atualizar_estado(const QString& texto, const char* cor);
  // Makes the batch's records current and confirms it, or keeps it for when the test ends.
  void aplicar_ou_adiar(Json lote);
  void aplicar_lote(const Json& lote);
  void verificar_pendente();

  KorvaCloudService& cloud_;
  Sessao& sessao_;
  Ganchos ganchos_;
  Etapas etapas_;
  std::function<double()> relogio_;
  bool em_andamento_ = false;
  double ultima_ = 0;
  QString ultima_texto_;
  std::optional<Json> pendente_;
  QTimer espera_;
};

}  // namespace korva
