/*
 * Turns readings of the load indicator into a test run: a curve over time, its peak, and an end by
 * rupture, by the operator or by lost communication. The caller drives passo(), which validates
 * one snapshot and hands each fresh reading to registrar_amostra_ensaio(). Results are kept in
 * estado_ and the texts and button states for the panel in vista_; the avisar_ helpers for panel,
 * curve and connection just raise flags, and despachar() delivers them once the state is
 * consistent. Publishing goes through publicar_evento() and publicar_estado(), which do nothing
 * without a cloud id and never let an exception reach the run.
 */
#include "run/execucao_ensaio.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

#include "base/formato.h"
#include "rules/conversoes.h"
#include "run/validacao_snapshot.h"

namespace korva {

namespace {

const QString COR_FINALIZADO_MANUAL = COR_TEXTO_SECUNDARIO;
const QString COR_MEDICAO_ENCERRADA = COR_TEXTO_SECUNDARIO;

std::string utf8(const QString& s) { return s.toStdString(); }

// A null QString becomes JSON null, while an empty but non-null one stays "", so a field never
// filled in can be told from one left blank.
Json texto_ou_nulo(const QString& s) { return s.isNull() ? Json(nullptr) : Json(utf8(s)); }

void aviso_cloud(const char* contexto, const QString& erro) {
  std::cout << "Aviso Korva Cloud: " << contexto << ": " << utf8(erro) << std::endl;
}

// Runs `f` and turns whatever it throws into a console warning. Publishing happens in the middle
// of recording a sample, so an escaping exception would skip the rupture check and the
// notifications that follow it.
template <typename F>
void sem_perturbar_ensaio(const char* contexto, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    aviso_cloud(contexto, QString::fromUtf8(e.what()));
  } catch (...) {
    aviso_cloud(contexto, QStringLiteral("erro desconhecido"));
  }
}

}  // namespace

// Id128 gives 32 hex digits without braces or dashes, so the id has 37 characters with the prefix.
QString novo_id_ensaio_cloud() {
  return QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128).toLower();
}

// The three collaborators start as default objects, so the rest of the class calls them without a
// null check. The clock sources get defaults here because calling an empty std::function throws;
// the snapshot and decimals sources may stay empty, as their readers test for that.
ExecucaoEnsaio::ExecucaoEnsaio(FontesEnsaio fontes)
    : fontes_(std::move(fontes)),
      monitor_(std::make_shared<MonitorTaxaEnsaio>()),
      inicio_auto_(std::make_shared<InicioAutomaticoEnsaio>()),
      publicador_(std::make_shared<PublicadorEnsaio>()) {
  if (!fontes_.relogio) fontes_.relogio = relogio_monotonico;
  if (!fontes_.agora_utc)
    fontes_.agora_utc = [] { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); };
  // Needs fontes_ already moved in, since casas_decimais() reads it; with no source it gives 2
  // decimals.
  vista_.carga_maxima = formatar_carga_tf(0.0, casas_decimais());
}

// ---- wiring ---------------------------------------------------------------------------------

void ExecucaoEnsaio::definir_fonte_snapshot(std::function<SnapshotN1500()> fonte) {
  fontes_.snapshot = std::move(fonte);
}

void ExecucaoEnsaio::definir_fonte_casas_decimais(std::function<int()> fonte) {
  fontes_.casas_decimais = std::move(fonte);
}

void ExecucaoEnsaio::definir_monitor_taxa(std::shared_ptr<MonitorTaxaEnsaio> monitor) {
  // A null argument brings back a default object rather than a null pointer, which keeps the
  // unchecked calls valid. The two setters below keep the same rule.
  monitor_ = monitor ? std::move(monitor) : std::make_shared<MonitorTaxaEnsaio>();
}

void ExecucaoEnsaio::definir_inicio_automatico(std::shared_ptr<InicioAutomaticoEnsaio> inicio) {
  inicio_auto_ = inicio ? std::move(inicio) : std::make_shared<InicioAutomaticoEnsaio>();
}

void ExecucaoEnsaio::definir_publicador(std::shared_ptr<PublicadorEnsaio> publicador) {
  publicador_ = publicador ? std::move(publicador) : std::make_shared<PublicadorEnsaio>();
}

// Null and repeated pointers are ignored, so an observer is notified once per change. The list
// does not own them: an observer has to be removed before it is destroyed.
void ExecucaoEnsaio::adicionar_observador(ObservadorEnsaio* obs) {
  if (obs && std::find(observadores_.begin(), observadores_.end(), obs) == observadores_.end())
    observadores_.push_back(obs);
}

void ExecucaoEnsaio::remover_observador(ObservadorEnsaio* obs) { std::erase(observadores_, obs); }

// Changes what later samples are calculated with; stresses already in the histories are not
// recalculated.
void ExecucaoEnsaio::definir_ensaio(const QString& tipo, const DadosEnsaio& dados) {
  tipo_ = tipo;
  dados_ = dados;
}

// ---- sources --------------------------------------------------------------------------------

SnapshotN1500 ExecucaoEnsaio::snapshot_hardware_n1500() const {
  // Stands in for a reading when the source is absent or throws. Value and time are empty and the
  // sequence is -1, so it can never be recorded as a point, and `erro` carries the cause.
  auto indisponivel = [](const QString& erro) {
    SnapshotN1500 s;
    s.online = false;
    s.valor_tf.reset();
    s.sample_time.reset();
    s.seq = -1;
    s.erro = erro;
    return s;
  };
  if (!fontes_.snapshot) return indisponivel(QStringLiteral("Serviço N1500 não inicializado."));
  try {
    return fontes_.snapshot();
  } catch (const std::exception& e) {
    return indisponivel(QString::fromUtf8(e.what()));
  } catch (...) {
    return indisponivel(QStringLiteral("Falha ao consultar serviço N1500."));
  }
}

int ExecucaoEnsaio::casas_decimais() const {
  // Limits the source to 0..3 decimals: a source giving 5 is shown with 3, one giving -1 with 0.
  return fontes_.casas_decimais ? std::clamp(fontes_.casas_decimais(), 0, 3) : 2;
}

// Fields common to every event; publicar_evento() lays the event's own data over them. The sample
// type is null when merely empty, whereas the other texts are null only when the QString itself is
// null.
Json ExecucaoEnsaio::campos_amostra_cloud() const {
  Json j = Json::object();
  j["test_id"] = estado_.id_ensaio_cloud ? Json(utf8(*estado_.id_ensaio_cloud)) : Json(nullptr);
  j["sample_type"] = tipo_.isEmpty() ? Json(nullptr) : Json(utf8(tipo_));
  j["mode"] = texto_ou_nulo(dados_.modo_ensaio);
  j["sample_number"] = texto_ou_nulo(dados_.numero);
  j["client"] = texto_ou_nulo(dados_.cliente);
  j["work"] = texto_ou_nulo(dados_.obra);
  j["batch"] = texto_ou_nulo(dados_.lote);
  j["invoice_number"] = texto_ou_nulo(dados_.numero_nf);
  j["operator"] = texto_ou_nulo(dados_.operador);
  j["test_date"] = texto_ou_nulo(dados_.rompimento);
  return j;
}

// ---- the loop -------------------------------------------------------------------------------

void ExecucaoEnsaio::passo() {
  // Idle, the same snapshot feeds both the live display and the automatic start, so the two judge
  // the same reading. The automatic start gets the run itself and may act on it, hence nothing
  // follows it here.
  if (!estado_.ensaio_ativo) {
    const SnapshotN1500 snap = snapshot_hardware_n1500();
    mostrar_carga_ao_vivo(snap);
    inicio_auto_->avaliar(*this, snap);
    return;
  }
  const SnapshotN1500 snap = snapshot_hardware_n1500();
  const ValidacaoSnapshot v = validar_snapshot_hardware_para_ensaio(snap, fontes_.relogio());
  // A single unfit reading ends the run for good; there is no retry. This holds while the tail
  // after a rupture is being captured too, because ensaio_ativo stays true until the tail is
  // complete.
  if (!v.ok) {
    invalidar_ensaio_por_comunicacao(v.motivo);
    return;
  }
  // A repeated "seq" is the same reading seen again: it never becomes a second point.
  if (!snap.valor_tf || !snap.sample_time || snap.seq == estado_.ultimo_seq_hardware) return;
  // The run time follows the indicator's own spacing, not the loop's, so a late window does not
  // stretch or squeeze the curve.
  double dt = DT_PRIMEIRA_AMOSTRA_S;
  // The first sample has no earlier time to subtract, so it keeps the fixed step. Later, a sample
  // time that repeats or goes backwards still advances by DT_MINIMO_S, and a long gap counts as no
  // more than DT_MAXIMO_S.
  if (estado_.ultimo_tempo_amostra_hardware)
    dt = std::clamp(*snap.sample_time - *estado_.ultimo_tempo_amostra_hardware, DT_MINIMO_S,
                    DT_MAXIMO_S);
  // Remembered before the sample is processed, because registrar_amostra_ensaio() ends by
  // notifying observers, which may call back into the run.
  estado_.ultimo_seq_hardware = snap.seq;
  estado_.ultimo_tempo_amostra_hardware = snap.sample_time;
  registro_amostra_ = snap.bruto_int16;  // the load is read from the signed register
  registrar_amostra_ensaio(*snap.valor_tf, dt);
  // Cleared so that a sample added directly by another caller reaches the observers without a
  // register value.
  registro_amostra_.reset();
}

// Adds one sample and returns true only when it completes the tail after a rupture and so closes
// the run. The order matters: histories first, then the rate, which is worked out from this
// object, then the peak, and last the rupture test, which compares the load with the updated peak.
bool ExecucaoEnsaio::registrar_amostra_ensaio(double carga_tf, double dt, bool monitorar_taxa) {
  // std::max with the bound first also turns a NaN into the bound.
  carga_tf = std::max(0.0, carga_tf);
  // Keeps the run time strictly increasing: a step of 0 or less counts as 0.001 s.
  dt = std::max(0.001, dt);
  const double kn = calcular_kn(carga_tf);
  // Two stresses per sample: `mpa` goes to the curve and the peak, `mpa_base` to the separate
  // series historico_mpa_taxa.
  const double mpa_base = calcular_mpa_base(carga_tf, tipo_, dados_);
  const double mpa = calcular_mpa(carga_tf, tipo_, dados_);

  // The three histories grow together, so one index means the same sample in each. They already
  // hold the zero point set by resetar_valores(), which makes a size above 1 mean that samples
  // exist.
  estado_.tempo_ensaio += dt;
  estado_.historico_tempo.push_back(estado_.tempo_ensaio);
  estado_.historico_mpa.push_back(mpa);
  estado_.historico_mpa_taxa.push_back(mpa_base);
  avisar_registro([&](ObservadorEnsaio& o) {
    o.amostra_registrada(*this, estado_.tempo_ensaio, carga_tf, registro_amostra_);
  });

  // Monitoring stops at the rupture; otherwise the sudden fall of the load would enter the
  // loading-rate statistics.
  if (monitorar_taxa && !estado_.ruptura_detectada) {
    const double taxa = monitor_->calcular_taxa_mpa_s(*this);
    estado_.taxa.taxa_mpa_s_atual = taxa;
    monitor_->registrar_historico_taxa(*this, taxa);
    monitor_->registrar_taxa(*this, taxa, dt);
    monitor_->atualizar_medidor_taxa(*this, taxa);
  }

  // Strictly above, so an equal later load keeps the earlier peak. The kN and MPa peaks are taken
  // from the sample with the highest load instead of being searched for separately, so the three
  // figures belong together.
  if (carga_tf > estado_.carga_maxima_tf) {
    estado_.carga_maxima_tf = carga_tf;
    estado_.carga_maxima_kn = kn;
    estado_.resistencia_maxima_mpa = mpa;
  }
  mostrar_picos();
  // The sample that reveals the rupture is still published as "running" here, since the flag is
  // set further down; "rupture_detected" follows for that same sample, and "capturing_drop" starts
  // with the next one.
  publicar_estado(
      estado_.ruptura_detectada ? QStringLiteral("capturing_drop") : QStringLiteral("running"),
      carga_tf, kn, mpa);
  avisar_curva();

  // A rupture is a fall by the fraction QUEDA_ROMPIMENTO below the peak, looked for only once the
  // peak has passed the arming load, so wobble at low load does not count. If the fraction were
  // 0.2, a peak of 50 tf would trigger at 40 tf or less. The flag stays set until the values are
  // reset, so this block runs once per run.
  if (!estado_.ruptura_detectada && estado_.carga_maxima_tf > CARGA_ARME_RUPTURA_TF &&
      carga_tf <= estado_.carga_maxima_tf * (1.0 - QUEDA_ROMPIMENTO)) {
    estado_.ruptura_detectada = true;
    estado_.tempo_ruptura_detectada = estado_.tempo_ensaio;
    vista_.status = {QStringLiteral("ROMPIMENTO DETECTADO · REGISTRANDO QUEDA"), COR_AMARELO};
    vista_.linha_resultado =
        QStringLiteral("Pico preservado · capturando a cauda da curva por mais 1,5 s");
    vista_.taxa.orientacao = {QStringLiteral("ROMPIMENTO — CAPTURANDO QUEDA"),
                              COR_TEXTO_SECUNDARIO};
    avisar_painel();
    publicar_evento(QStringLiteral("test.rupture_detected"), [this] { return dados_picos(); });
    publicar_estado(QStringLiteral("rupture_detected"), carga_tf, kn, mpa);
    avisar_curva();
  }

  // The tail is measured in run time, not by the wall clock. Taking the 1,5 s named in the panel
  // text, a rupture at 42.0 s closes the run at the first sample at 43.5 s or later.
  if (estado_.ruptura_detectada && estado_.tempo_ruptura_detectada &&
      estado_.tempo_ensaio - *estado_.tempo_ruptura_detectada >= CAUDA_ROMPIMENTO_S) {
    estado_.ensaio_ativo = false;
    vista_.status = {QStringLiteral("ROMPIMENTO REGISTRADO"), COR_VERMELHO};
    vista_.linha_resultado =
        QStringLiteral("Ensaio finalizado automaticamente - resultado pronto para salvar");
    vista_.taxa.orientacao = {QStringLiteral("ROMPIMENTO — MEDIÇÃO ENCERRADA"),
                              COR_TEXTO_SECUNDARIO};
    // A run already marked as saved is not offered for saving again.
    vista_.salvar_habilitado = !estado_.ensaio_salvo;
    avisar_painel();
    publicar_estado(QStringLiteral("rupture_recorded"), carga_tf, kn, mpa);
    avisar_curva();
    // Notified last, when state and view are final, because an observer may start another run from
    // inside this call.
    despachar();
    return true;
  }
  despachar();
  return false;
}

// ---- operator actions -----------------------------------------------------------------------

void ExecucaoEnsaio::iniciar_ensaio(bool automatico) {
  // Done before the check, whatever its outcome. Only a refused automatic start rearms below,
  // after the error callbacks have returned; a refused manual start does not.
  inicio_auto_->desarmar();
  const ValidacaoSnapshot v =
      validar_snapshot_hardware_para_ensaio(snapshot_hardware_n1500(), fontes_.relogio());
  // Refusal comes before the reset, so an earlier curve and its peak survive a start that could
  // not happen.
  if (!v.ok) {
    vista_.status = {QStringLiteral("AGUARDANDO N1500 ONLINE"), COR_VERMELHO};
    vista_.linha_resultado =
        QStringLiteral("Ensaio bloqueado até existir comunicação válida com o N1500.");
    vista_.salvar_habilitado = false;
    avisar_painel();
    avisar_erro(
        QStringLiteral("N1500 indisponível"),
        QStringLiteral("O KDX Korva oficial realiza somente AQUISIÇÃO REAL e o N1500 não está "
                       "pronto para iniciar.\n\nMotivo: %1\n\nVerifique o cabo USB/RS-485, a "
                       "porta COM e aguarde o status ficar ONLINE antes de iniciar o ensaio.")
            .arg(v.motivo));
    if (automatico) inicio_auto_->rearmar();
    return;
  }

  // "▶ INICIAR" during a run discards it: every value starts afresh under a new cloud id.
  resetar_valores();
  // Has to come after the reset, which clears the id, and before the first publication, which is
  // skipped without one. Observers are told of the start next, so they already find the new id and
  // an active run.
  estado_.id_ensaio_cloud = novo_id_ensaio_cloud();
  estado_.ensaio_ativo = true;
  avisar_registro([this](ObservadorEnsaio& o) { o.execucao_iniciada(*this); });

  mostrar_picos();
  vista_.status = {QStringLiteral("ENSAIO EM ANDAMENTO · N1500 ONLINE"), COR_VERDE};
  vista_.linha_resultado =
      automatico ? QStringLiteral(
                       "Iniciado automaticamente após confirmação de carga · aquisição real ativa")
                 : QStringLiteral("Aquisição real ativa · leitura da PV diretamente em tf");
  vista_.status_inicio_automatico =
      automatico
          ? TextoCor{QStringLiteral("AUTO · ENSAIO INICIADO"), COR_VERDE}
          : TextoCor{QStringLiteral("AUTO · PAUSADO DURANTE O ENSAIO"), COR_TEXTO_SECUNDARIO};
  vista_.salvar_habilitado = false;
  vista_.relatorios_habilitados = false;
  vista_.relatorio_grupo_habilitado = false;
  vista_.legenda_relatorio_grupo = dados_.modo_ensaio == QLatin1String("avancado")
                                       ? QStringLiteral("LAUDO TÉCNICO DO GRUPO")
                                       : QStringLiteral("RELATÓRIO DO GRUPO");
  // Cleared before the monitor is called, so that whatever it sets for a rate of 0 is not wiped.
  vista_.taxa = VistaTaxa{};
  monitor_->atualizar_medidor_taxa(*this, 0.0);
  avisar_painel();
  avisar_status_conexao();
  avisar_curva();

  // The data is built inside publicar_evento()'s guard, so a failing company or equipment snapshot
  // costs a warning and not the run. Logo and signature paths are removed from a local value
  // before publishing; the object test is there because erasing by key needs an object.
  publicar_evento(QStringLiteral("test.started"), [this] {
    Json empresa = publicador_->snapshot_empresa();
    if (empresa.is_object()) {
      empresa.erase("logo_path");
      empresa.erase("signature_path");
    }
    return Json{{"started_at", utf8(fontes_.agora_utc())},
                {"equipment", publicador_->snapshot_equipamento()},
                {"company", empresa}};
  });
  publicar_estado(QStringLiteral("running"), 0.0, 0.0, 0.0);
  despachar();
}

// Ends the measurement in one of three ways: a saved run keeps its panel, an invalidated one stays
// unsavable, any other waits to be saved. Observers get no record call here: to them the run
// remains open until it is saved or discarded.
void ExecucaoEnsaio::finalizar_ensaio() {
  estado_.ensaio_ativo = false;
  // A saved run stays as saved: finishing it again must not offer a second save of the same test.
  if (estado_.ensaio_salvo) {
    despachar();
    return;
  }
  if (estado_.ensaio_invalidado) {
    vista_.status = {QStringLiteral("ENSAIO INVALIDADO · NÃO SALVÁVEL"), COR_VERMELHO};
    vista_.linha_resultado = QStringLiteral(
        "Este ensaio foi interrompido por falha de comunicação. Aguarde o N1500 voltar ONLINE e "
        "inicie um novo ensaio.");
    vista_.salvar_habilitado = false;
    avisar_painel();
    despachar();
    return;
  }
  vista_.status = {QStringLiteral("ENSAIO FINALIZADO MANUALMENTE"), COR_FINALIZADO_MANUAL};
  vista_.linha_resultado = QStringLiteral("Finalizado manualmente pelo operador");
  vista_.taxa.orientacao = {QStringLiteral("MEDIÇÃO ENCERRADA"), COR_MEDICAO_ENCERRADA};
  // The peak starts at 0, so a run that never saw a load above zero has nothing to save.
  vista_.salvar_habilitado = estado_.carga_maxima_tf > 0.0;
  avisar_painel();
  avisar_curva();
  publicar_evento(QStringLiteral("test.finished_pending_save"), [this] { return dados_picos(); });
  publicar_estado(QStringLiteral("finished_pending_save"));
  despachar();
}

void ExecucaoEnsaio::invalidar_ensaio_por_comunicacao(const QString& motivo) {
  // Makes repeated calls harmless: one loss of communication gives one event and one error
  // message.
  if (estado_.ensaio_invalidado) return;
  const QString m =
      motivo.trimmed().isEmpty() ? QStringLiteral("Comunicação com o N1500 perdida.") : motivo;
  estado_.ensaio_invalidado = true;
  estado_.motivo_invalidacao_ensaio = m;
  estado_.ensaio_ativo = false;
  // Called once reason and flags are set, so an observer that reads the run finds it already
  // invalidated.
  avisar_registro([this](ObservadorEnsaio& o) { o.execucao_invalidada(*this); });
  vista_.status = {QStringLiteral("ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA"), COR_VERMELHO};
  vista_.linha_resultado = QStringLiteral(
      "Aquisição interrompida. Este ensaio não pode ser salvo. Aguarde o N1500 voltar ONLINE e "
      "inicie um novo ensaio.");
  vista_.taxa.orientacao = {QStringLiteral("MEDIÇÃO INVALIDADA — VERIFIQUE N1500 / RS-485"),
                            COR_VERMELHO};
  vista_.salvar_habilitado = false;
  vista_.relatorios_habilitados = false;
  vista_.relatorio_grupo_habilitado = false;
  avisar_painel();
  avisar_status_conexao();
  publicar_evento(QStringLiteral("test.invalidated"), [this, m] {
    return Json{{"reason", utf8(m)}, {"elapsed_s", estado_.tempo_ensaio}};
  });
  publicar_estado(QStringLiteral("invalidated"));
  // Comes last because the handler may hold a modal dialog. It dispatches the pending
  // notifications first, which is why no despachar() follows.
  avisar_erro(
      QStringLiteral("Ensaio real interrompido"),
      QStringLiteral("A comunicação com o N1500 foi perdida durante o ensaio.\n\nMotivo: %1\n\n"
                     "Por segurança metrológica, o Korva não completa o ensaio com "
                     "preenchimento artificial e não permite salvar o resultado parcial.\n\n"
                     "Verifique a conexão, aguarde o equipamento voltar ONLINE e inicie um "
                     "novo ensaio.")
          .arg(m));
}

// Leaves the run for the registration step. The histories are kept; they are cleared by the next
// start or by zerar_painel_para_novo_ensaio().
void ExecucaoEnsaio::voltar_novo_ensaio() {
  if (estado_.ensaio_ativo && estado_.id_ensaio_cloud) {
    publicar_evento(QStringLiteral("test.cancelled"), [] {
      return Json{{"reason", "Operador voltou ao cadastro antes da conclusao."}};
    });
    // Both publications must precede the clearing of the id below, or they would be dropped
    // silently.
    publicar_estado(QStringLiteral("cancelled"));
  }
  // Sent even when no run is active, for instance after a finished or saved one, so an observer
  // has to accept a discard at any point.
  avisar_registro([this](ObservadorEnsaio& o) { o.execucao_descartada(*this); });
  estado_.ensaio_ativo = false;
  estado_.id_ensaio_cloud.reset();
  inicio_auto_->desarmar();
  despachar();
}

// Returns panel and values to rest without starting anything. The reset also removes the cloud id,
// so nothing is published until the next start. `auto_ligado` only chooses the texts; it does not
// switch the automatic start.
void ExecucaoEnsaio::zerar_painel_para_novo_ensaio(bool auto_ligado) {
  resetar_valores();
  mostrar_picos();
  if (auto_ligado) {
    vista_.status = {QStringLiteral("AGUARDANDO ATIVIDADE NA PRENSA"), COR_AMARELO};
    vista_.linha_resultado =
        QStringLiteral("Novo ensaio preparado · retire a carga para armar o início automático.");
  } else {
    vista_.status = {QStringLiteral("AGUARDANDO INÍCIO DO ENSAIO"), COR_TEXTO_SECUNDARIO};
    vista_.linha_resultado =
        QStringLiteral("Novo ensaio preparado · clique em Iniciar quando estiver pronto.");
  }
  vista_.salvar_habilitado = false;
  vista_.relatorios_habilitados = false;
  vista_.relatorio_grupo_habilitado = false;
  vista_.taxa = VistaTaxa{};
  monitor_->atualizar_medidor_taxa(*this, 0.0);
  avisar_painel();
  avisar_curva();
  despachar();
}

// Stops without publishing, changing the panel or dispatching; only the record observers learn
// that the run was discarded.
void ExecucaoEnsaio::parar_silenciosamente() {
  estado_.ensaio_ativo = false;
  avisar_registro([this](ObservadorEnsaio& o) { o.execucao_descartada(*this); });
}

void ExecucaoEnsaio::marcar_salvo(long long id_ensaio) {
  // Both fields are set before the observers are called, so they can read the saved id from the
  // run. The group report is not enabled here; definir_relatorios_salvos() decides on it.
  estado_.ensaio_salvo = true;
  estado_.id_ensaio_salvo = id_ensaio;
  avisar_registro([this](ObservadorEnsaio& o) { o.execucao_salva(*this); });
  vista_.salvar_habilitado = false;
  vista_.relatorios_habilitados = true;
  avisar_painel();
  despachar();
}

void ExecucaoEnsaio::desabilitar_salvar() {
  vista_.salvar_habilitado = false;
  avisar_painel();
  despachar();
}

void ExecucaoEnsaio::definir_relatorios_salvos(const QString& legenda_individual,
                                               const QString& legenda_grupo,
                                               bool grupo_habilitado) {
  vista_.legenda_relatorio_individual = legenda_individual;
  vista_.legenda_relatorio_grupo = legenda_grupo;
  vista_.relatorio_grupo_habilitado = grupo_habilitado;
  avisar_painel();
  despachar();
}

void ExecucaoEnsaio::definir_status_painel(const TextoCor& status, const QString& linha_resultado) {
  vista_.status = status;
  vista_.linha_resultado = linha_resultado;
  avisar_painel();
  despachar();
}

void ExecucaoEnsaio::definir_status_inicio_automatico(const QString& texto, const QString& cor) {
  vista_.status_inicio_automatico = {texto, cor};
  avisar_painel();
  despachar();
}

void ExecucaoEnsaio::definir_legendas_relatorio_por_modo() {
  // Only the exact text "avancado" selects the technical report captions; any other mode, an empty
  // one included, gets the ordinary ones.
  const bool avancado = dados_.modo_ensaio == QLatin1String("avancado");
  vista_.legenda_relatorio_individual =
      avancado ? QStringLiteral("LAUDO TÉCNICO") : QStringLiteral("RELATÓRIO DE ENSAIO");
  vista_.legenda_relatorio_grupo =
      avancado ? QStringLiteral("LAUDO TÉCNICO DO GRUPO") : QStringLiteral("RELATÓRIO DO GRUPO");
  avisar_painel();
  despachar();
}

// Entry point for callers outside a sample or a start: unlike the direct monitor calls in those
// paths, it dispatches the panel change at once.
void ExecucaoEnsaio::atualizar_medidor_taxa(double taxa) {
  monitor_->atualizar_medidor_taxa(*this, taxa);
  avisar_painel();
  despachar();
}

// ---- helpers --------------------------------------------------------------------------------

void ExecucaoEnsaio::resetar_valores() {
  // Resets the run's values without touching the view or raising flags; the callers refresh the
  // panel themselves.
  estado_.ensaio_ativo = false;
  estado_.ensaio_salvo = false;
  estado_.id_ensaio_salvo.reset();
  estado_.id_ensaio_cloud.reset();
  estado_.ensaio_invalidado = false;
  estado_.motivo_invalidacao_ensaio.clear();
  estado_.tempo_ensaio = 0.0;
  // A single zero point, so the curve starts at the origin and a size of 1 means no sample yet.
  estado_.historico_tempo.assign(1, 0.0);
  estado_.historico_mpa.assign(1, 0.0);
  estado_.historico_mpa_taxa.assign(1, 0.0);
  estado_.carga_maxima_tf = 0.0;
  estado_.carga_maxima_kn = 0.0;
  estado_.resistencia_maxima_mpa = 0.0;
  estado_.pressao_max_bar = 0.0;
  estado_.ruptura_detectada = false;
  estado_.tempo_ruptura_detectada.reset();
  // With -1 and no earlier time, the first reading of the new run is not taken for a repeat and
  // gets the fixed first step.
  estado_.ultimo_seq_hardware = -1;
  estado_.ultimo_tempo_amostra_hardware.reset();
  estado_.taxa = EstadoTaxa{};
}

void ExecucaoEnsaio::mostrar_carga_ao_vivo(const SnapshotN1500& snap) {
  // Only before the panel holds a result (a run's peak is never overwritten), and only a reading
  // fit to start a run on: with none, the box shows the peak's rest value, not a guess.
  if (estado_.historico_tempo.size() > 1 || estado_.ensaio_invalidado) return;
  // The value is dereferenced below only when the validation accepts the snapshot.
  const bool ao_vivo = validar_snapshot_hardware_para_ensaio(snap, fontes_.relogio()).ok;
  const TextoCor titulo = ao_vivo ? TextoCor{QStringLiteral("CARGA ATUAL · AO VIVO"), COR_VERDE}
                                  : TextoCor{QStringLiteral("CARGA MÁXIMA"), COR_TEXTO_SECUNDARIO};
  const QString carga = formatar_carga_tf(ao_vivo ? *snap.valor_tf : 0.0, casas_decimais());
  // passo() comes here on every idle step, so an unchanged box must not repaint. The formatted
  // text is compared: with 2 decimals, 1.231 and 1.232 tf look the same and cause no notification.
  if (titulo == vista_.titulo_carga && carga == vista_.carga_maxima) return;
  vista_.titulo_carga = titulo;
  vista_.carga_maxima = carga;
  avisar_painel();
  despachar();
}

// Redraws the load box, for instance with another number of decimals. An active run, existing
// samples or an invalidated run show the peak; otherwise the live reading is shown again.
void ExecucaoEnsaio::reexibir_carga() {
  if (estado_.ensaio_ativo || estado_.historico_tempo.size() > 1 || estado_.ensaio_invalidado) {
    vista_.carga_maxima = formatar_carga_tf(estado_.carga_maxima_tf, casas_decimais());
    avisar_painel();
    despachar();
    return;
  }
  mostrar_carga_ao_vivo(snapshot_hardware_n1500());
}

// Fills the boxes from the stored peak and just raises the panel flag, so the caller has to
// dispatch.
void ExecucaoEnsaio::mostrar_picos() {
  vista_.titulo_carga = {QStringLiteral("CARGA MÁXIMA"), COR_TEXTO_SECUNDARIO};
  vista_.carga_maxima = formatar_carga_tf(estado_.carga_maxima_tf, casas_decimais());
  vista_.forca_maxima = formatar_ponto(estado_.carga_maxima_kn, 1) + QStringLiteral(" kN");
  vista_.resistencia_maxima =
      formatar_ponto(estado_.resistencia_maxima_mpa, 2) + QStringLiteral(" MPa");
  avisar_painel();
}

Json ExecucaoEnsaio::dados_picos() const {
  return Json{{"finished_at", utf8(fontes_.agora_utc())},
              {"max_load_tf", estado_.carga_maxima_tf},
              {"max_force_kn", estado_.carga_maxima_kn},
              {"max_resistance_mpa", estado_.resistencia_maxima_mpa}};
}

// `dados` is a function so that its content is built only when there is a cloud id, and inside the
// guard. On an equal key the event's own value replaces the common field.
void ExecucaoEnsaio::publicar_evento(const QString& tipo, const std::function<Json()>& dados) {
  if (!estado_.id_ensaio_cloud) return;
  sem_perturbar_ensaio("evento mantido somente no fluxo local", [&] {
    Json payload = campos_amostra_cloud();
    const Json extra = dados();
    for (const auto& [chave, valor] : extra.items()) payload[chave] = valor;
    publicador_->evento(*this, tipo, payload);
  });
}

void ExecucaoEnsaio::publicar_estado(const QString& status, std::optional<double> carga,
                                     std::optional<double> kn, std::optional<double> mpa) {
  if (!estado_.id_ensaio_cloud) return;
  sem_perturbar_ensaio("telemetria ignorada sem afetar o ensaio",
                       [&] { publicador_->estado_ao_vivo(*this, status, carga, kn, mpa); });
}

// Marks only: several changes within one operation reach each observer as a single call at the
// next despachar().
void ExecucaoEnsaio::avisar_painel() { pendente_painel_ = true; }
void ExecucaoEnsaio::avisar_curva() { pendente_curva_ = true; }
void ExecucaoEnsaio::avisar_status_conexao() { pendente_conexao_ = true; }

void ExecucaoEnsaio::despachar() {
  // Flags are cleared before the calls so that an observer re-entering the run (a click during a
  // modal dialog) gets its own notifications.
  const bool painel = std::exchange(pendente_painel_, false);
  const bool curva = std::exchange(pendente_curva_, false);
  const bool conexao = std::exchange(pendente_conexao_, false);
  // Iterates over a copy, since an observer may add or remove observers during its call and that
  // would invalidate the iterators of the list itself.
  const auto obs = observadores_;
  for (auto* o : obs) {
    if (painel) o->painel_alterado();
    if (curva) o->curva_alterada();
    if (conexao) o->status_conexao_solicitado();
  }
}

void ExecucaoEnsaio::avisar_erro(const QString& titulo, const QString& texto) {
  // The panel shows the new state before any dialog is put over it.
  despachar();
  const auto obs = observadores_;
  for (auto* o : obs) o->erro_ensaio(titulo, texto);
}

}  // namespace korva
