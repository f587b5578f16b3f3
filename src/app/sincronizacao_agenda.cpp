/*
 * Brings samples, tests and profiles down from the cloud: a detached worker does the network and
 * storage work, and the UI thread finishes the run. Control goes from sincronizar_agenda_cloud to
 * executar_etapas on the worker, back through finalizar_sincronizacao, and on to aplicar_lote, at
 * once or after the running test ends. em_andamento_ admits one run at a time and has no lock, so
 * runs must be requested on the UI thread. The workspace is confirmed to the service only after
 * its profiles were applied, so an interrupted run can be repeated.
 */
#include "app/sincronizacao_agenda.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "base/paleta.h"
#include "cloud/cloud_sync.h"
#include "cloud/importacao_workspace.h"
#include "cloud/provisionamento_cloud.h"
#include "platform/plataforma.h"
#include "run/sessao.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "storage/agenda_amostras.h"

namespace korva {

namespace {

// Shared by all instances; atomic because it is raised by the calling thread and lowered by the
// worker. At exit main reads it to decide whether the service may be destroyed.
std::atomic<int> workers_vivos{0};

// How often a completion that waits for the test looks again.
constexpr int ESPERA_ENSAIO_MS = 1000;

// A steady clock, so changing the system's date or time neither blocks a sync nor lets one through
// early.
double segundos_monotonicos() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Missing, not an object and empty all give null, so an empty company object is treated like no
// company. The pointer leads into lote and is valid only while lote is unchanged.
const Json* membro(const Json& lote, const char* nome) {
  auto it = lote.find(nome);
  if (it == lote.end() || !it->is_object() || it->empty()) return nullptr;
  return &*it;
}

// `atual` with the received keys that are known and accepted, nulls never overwriting.
template <class Aceita>
Json mesclar(Json atual, const Json& recebido, const Json& padrao, Aceita aceita) {
  // With atual {a:1, b:2}, recebido {a:null, b:5, z:9} and a padrao that has only a and b, the
  // result is {a:1, b:5}, provided aceita admits b.
  for (const auto& [chave, valor] : recebido.items())
    if (!valor.is_null() && padrao.contains(chave) && aceita(chave)) atual[chave] = valor;
  return atual;
}

}  // namespace

SincronizacaoAgenda::SincronizacaoAgenda(KorvaCloudService& cloud, Sessao& sessao, Ganchos ganchos,
                                         QObject* parent)
    : QObject(parent), cloud_(cloud), sessao_(sessao), ganchos_(std::move(ganchos)) {
  // The steps and the clock are called through members, so a replacement stored there is used by
  // the next run.
  etapas_.executar = &SincronizacaoAgenda::executar_etapas;
  relogio_ = segundos_monotonicos;
  // Only configured here; aplicar_ou_adiar starts the timer when a batch has to wait.
  espera_.setInterval(ESPERA_ENSAIO_MS);
  connect(&espera_, &QTimer::timeout, this, [this] { verificar_pendente(); });
}

// Does not wait for a running worker, whose completion then finds a null pointer and does nothing.
// A batch still in pendente_ is lost with the object, but as it was never confirmed it can be
// downloaded again.
SincronizacaoAgenda::~SincronizacaoAgenda() = default;

int SincronizacaoAgenda::workers_no_processo() { return workers_vivos.load(); }

void SincronizacaoAgenda::atualizar_estado(const QString& texto, const char* cor) {
  if (ganchos_.estado) ganchos_.estado(texto, cor);
}

// True means only that a worker was started; the outcome arrives later through concluida. A false
// return emits no signal.
bool SincronizacaoAgenda::sincronizar_agenda_cloud(bool silencioso, bool respeitar_intervalo) {
  if (em_andamento_) return false;
  if (!cloud_.autenticado()) {
    atualizar_estado(
        QStringLiteral("Ative o Korva Cloud para receber amostras cadastradas pelo portal."),
        COR_TEXTO_SECUNDARIO);
    // silencioso holds back the dialog only; the status line changes either way.
    if (!silencioso && ganchos_.informar)
      ganchos_.informar(QString::fromUtf8(TITULO_AGENDA_CLOUD),
                        QStringLiteral("Entre no Korva Cloud antes de sincronizar as amostras."));
    return false;
  }
  // ultima_ moves only on success, so a failed run does not delay the next attempt. The comparison
  // is strict: after a success at 100 s, a call exactly one interval later goes ahead.
  if (respeitar_intervalo && ultima_ > 0 && relogio_() - ultima_ < INTERVALO_MINIMO_SINCRONIZACAO_S)
    return false;
  em_andamento_ = true;
  atualizar_estado(QStringLiteral("Sincronizando amostras do Cloud..."), COR_AMARELO);
  if (ganchos_.botao) ganchos_.botao(true);

  // The worker holds only the service (which outlives the window) and a guarded way back; the
  // process does not wait for it at exit.
  QPointer<SincronizacaoAgenda> eu(this);
  // Copied so that the worker never reads this object, which may be destroyed while it runs.
  auto executar = etapas_.executar;
  KorvaCloudService* cloud = &cloud_;
  // Raised before the thread exists, so no running worker goes uncounted.
  ++workers_vivos;
  std::thread([eu, executar, cloud, silencioso] {
    plataforma::nomear_thread("KDX-Agenda-Cloud");
    std::optional<ContagemSincronizacao> contagem;
    Json lote;
    QString erro;
    // An exception leaving a thread's function would end the process, so each one becomes text for
    // the UI thread.
    try {
      // Set only if every step finished; an empty contagem is what finalizar_sincronizacao takes
      // as failure.
      contagem = executar(*cloud, lote);
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    } catch (...) {
      erro = QStringLiteral("Falha desconhecida.");
    }
    // Posted to the application, which outlives every window, and checked there on the UI
    // thread: the object may have gone meanwhile.
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [eu, silencioso, contagem, lote = std::move(lote), erro]() mutable {
            if (eu) eu->finalizar_sincronizacao(silencioso, contagem, std::move(lote), erro);
          },
          Qt::QueuedConnection);
    // Lowered after the last use of the service and of the application, so a count of zero means
    // no worker can still call either.
    --workers_vivos;
  }).detach();
  return true;
}

ContagemSincronizacao SincronizacaoAgenda::executar_etapas(KorvaCloudService& cloud, Json& lote) {
  ContagemSincronizacao c;
  const std::vector<Json> amostras = cloud.listar_amostras(300);
  // Stored before the workspace is requested: if that second download fails, the run is reported
  // as failed but these samples stay in the schedule.
  const agenda_amostras::ContagemCloud m = agenda_amostras::sincronizar_amostras_cloud(amostras);
  c.recebidas = m.recebidas;
  c.novas = m.novas;
  c.atualizadas = m.atualizadas;
  c.ignoradas = m.ignoradas;
  lote = cloud.sincronizar_workspace(100);
  const cloud::ResultadoImportacao r =
      cloud::importar_testes_workspace(lote, cloud.installation_id(), &cloud);
  for (const std::string& aviso : r.avisos) std::printf("%s\n", aviso.c_str());
  std::fflush(stdout);
  c.ensaios_importados = r.novos;
  c.ensaios_vinculados = r.vinculados;
  c.relatorios_enfileirados = r.relatorios;
  // Only the records and the cursor travel to the UI thread.
  Json resumo = Json::object();
  // A key absent from the batch stays absent here, because aplicar_lote treats a missing record
  // differently from a received one.
  for (const char* chave : {"next_cursor", "company", "equipment", "equipment_config",
                            "company_revision", "equipment_revision", "equipment_config_revision"})
    if (lote.contains(chave)) resumo[chave] = std::move(lote[chave]);
  lote = std::move(resumo);
  return c;
}

void SincronizacaoAgenda::finalizar_sincronizacao(bool silencioso,
                                                  std::optional<ContagemSincronizacao> contagem,
                                                  Json lote, QString erro) {
  // Cleared before any hook or signal, so a receiver of concluida may start another run.
  em_andamento_ = false;
  if (ganchos_.botao) ganchos_.botao(false);
  if (!contagem) {
    std::printf("Aviso Korva Cloud: agenda não sincronizada: %s\n", qUtf8Printable(erro));
    std::fflush(stdout);
    atualizar_estado(QStringLiteral("Cloud indisponível · a agenda local continua funcionando."),
                     COR_LARANJA);
    if (ganchos_.atualizar_indicador) ganchos_.atualizar_indicador();
    if (!silencioso && ganchos_.avisar)
      ganchos_.avisar(QString::fromUtf8(TITULO_AGENDA_CLOUD),
                      QStringLiteral("Não foi possível sincronizar agora.\n\n%1").arg(erro));
    Q_EMIT concluida(false);
    return;
  }
  ultima_ = relogio_();
  const QDateTime agora = QDateTime::currentDateTime();
  ultima_texto_ = agora.toString(QStringLiteral("dd/MM")) + QStringLiteral(" às ") +
                  agora.toString(QStringLiteral("HH:mm"));
  // Has to come before recarregar, whose hook takes the mark when it reloads a visible history;
  // marked afterwards, the history would be stale again right after loading.
  if (contagem->ensaios_importados > 0 || contagem->ensaios_vinculados > 0)
    sessao_.marcar_historico_desatualizado();
  // The success text and the reload follow even when the profiles are put off, since the worker
  // has already stored samples and tests.
  aplicar_ou_adiar(std::move(lote));
  // With 2 new samples, 1 updated and 3 imported tests the line ends in "2 nova(s) · 1
  // atualizada(s) · 3 ensaio(s)"; tests that were only linked are not shown.
  atualizar_estado(QStringLiteral("Cloud atualizado %1 · %2 nova(s) · %3 atualizada(s) · %4 "
                                  "ensaio(s)")
                       .arg(ultima_texto_)
                       .arg(contagem->novas)
                       .arg(contagem->atualizadas)
                       .arg(contagem->ensaios_importados),
                   COR_VERDE);
  if (ganchos_.recarregar) ganchos_.recarregar();
  if (ganchos_.atualizar_indicador) ganchos_.atualizar_indicador();
  Q_EMIT concluida(true);
}

// Keeps profiles and configuration from changing under a running test by parking the batch until
// the timer finds the test over.
void SincronizacaoAgenda::aplicar_ou_adiar(Json lote) {
  // A later batch replaces one still waiting: the cursor never moved, so it holds that one too.
  if (ganchos_.ensaio_ativo && ganchos_.ensaio_ativo()) {
    pendente_ = std::move(lote);
    espera_.start();
    return;
  }
  pendente_.reset();
  espera_.stop();
  aplicar_lote(lote);
}

void SincronizacaoAgenda::verificar_pendente() {
  if (!pendente_ || (ganchos_.ensaio_ativo && ganchos_.ensaio_ativo())) return;
  // Taken out and the timer stopped before applying, so a slot that leads back here finds nothing
  // pending.
  Json lote = std::move(*pendente_);
  pendente_.reset();
  espera_.stop();
  aplicar_lote(lote);
}

// Applies company, press and configuration in that order, marked as Nuvem so that
// ligar_perfis_cloud does not queue them back to the cloud.
void SincronizacaoAgenda::aplicar_lote(const Json& lote) {
  namespace pc = provisionamento_cloud;
  try {
    // The company: its known fields over the one in use (never the paths of its pictures).
    if (const Json* empresa = membro(lote, "company"))
      sessao_.aplicar_perfil_empresa(
          mesclar(sessao_.perfil_empresa(), *empresa, perfil_empresa::PERFIL_PADRAO(),
                  [](const std::string& k) { return pc::chave_empresa_aceita(k); }),
          OrigemAlteracao::Nuvem);
    else
      sessao_.aplicar_perfil_empresa(Json::object(), OrigemAlteracao::Nuvem);

    const Json* prensa = membro(lote, "equipment");
    const Json* config = membro(lote, "equipment_config");
    bool recusada = false;
    // Another press of the laboratory never takes this one's identity, nor its configuration.
    if (prensa && perfil_configurado(sessao_.perfil_equipamento())) {
      const QString recebida = texto_perfil(*prensa, "numero_serie").trimmed();
      const QString local = texto_perfil(sessao_.perfil_equipamento(), "numero_serie").trimmed();
      // Compared after trimming: " A10 " received against "A10" is the same press, while "A11" is
      // refused. A record without a serial number is let through.
      if (!recebida.isEmpty() && recebida != local) {
        std::printf("%s\n",
                    qUtf8Printable(QString::fromUtf8(pc::AVISO_OUTRA_PRENSA).arg(recebida, local)));
        // The refusal covers press and configuration only; the company is already applied and the
        // batch is still confirmed below.
        recusada = true;
      }
    }
    // An absent record makes the stored one current again.
    if (!recusada) {
      // Any non-null key known to PERFIL_PADRAO is taken for the press, whereas company and
      // configuration keys must also pass a filter.
      sessao_.aplicar_perfil_equipamento(
          prensa ? mesclar(sessao_.perfil_equipamento(), *prensa, PERFIL_PADRAO(),
                           [](const std::string&) { return true; })
                 : Json::object(),
          OrigemAlteracao::Nuvem);
      // Never the decimal places nor the calibration: they scale every reading of this bench.
      sessao_.aplicar_configuracao_equipamento(
          config ? mesclar(sessao_.configuracao_equipamento(), *config,
                           configuracao_equipamento::CONFIG_PADRAO(),
                           [](const std::string& k) { return pc::chave_configuracao_aceita(k); })
                 : Json::object(),
          OrigemAlteracao::Nuvem);
    }
    // Last in the try on purpose: confirmed any earlier, a batch whose profiles then failed to
    // apply would not be offered again.
    cloud_.confirmar_workspace(lote);
  } catch (const std::exception& e) {
    // Not confirmed: the next run downloads the same batch, which the import absorbs.
    std::printf("Aviso Korva Cloud: cadastro da área de trabalho não aplicado: %s\n", e.what());
  }
  std::fflush(stdout);
  // Emitted after a failure as well, so it tells that the attempt is over and not that it worked.
  Q_EMIT perfis_aplicados();
}

}  // namespace korva
