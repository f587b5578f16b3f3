#include "run/automacao_ensaio.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/caminhos.h"
#include "base/formato.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "run/validacao_snapshot.h"

namespace korva {

namespace {

// Times are differences of binary fractions of the clock: 101.6 - 100.1 is a hair under 1.5. A
// wait that is over to within a nanosecond is over.
constexpr double FOLGA_TEMPO_S = 1e-9;
constexpr double CARGA_MAXIMA_TF = 10000.0;

double numero_ou_padrao(const Json& dados, const char* chave, double padrao,
                        LimitesAutomacao limites) {
  const auto it = dados.find(chave);
  if (it == dados.end()) return padrao;
  const std::optional<double> v = ler_numero(*it);
  if (!v) return padrao;
  return std::clamp(*v, limites.min, limites.max);
}

// The truth value of what was given. Text that says no ("false", "0", "não") is no: a file edited
// by hand must not switch the automatic start on by writing "false".
bool verdade(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  if (v.is_string()) {
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
    static const QStringList nao = {"", "0", "false", "falso", "nao", "não", "off", "no", "none"};
    return !nao.contains(t);
  }
  if (v.is_null()) return false;
  return !v.empty();
}

// The panel's line for one step of the detector.
TextoCor status_deteccao(const EstadoDetector& r, double carga_disparo_tf) {
  switch (r.estado) {
    case EstadoDeteccao::aguardando_zero:
      return {QStringLiteral("AUTO · RETIRE A CARGA PARA ARMAR"), COR_LARANJA};
    case EstadoDeteccao::rearmando:
      return {
          QStringLiteral("AUTO · CONFIRMANDO ZERO (%1s)").arg(formatar_virgula(r.restante_s, 1)),
          COR_AMARELO};
    case EstadoDeteccao::armado:
      return {QStringLiteral("AUTO ARMADO · INICIA ACIMA DE %1 tf")
                  .arg(formatar_virgula(carga_disparo_tf, 2)),
              COR_VERDE};
    case EstadoDeteccao::confirmando:
      return {QStringLiteral("AUTO · CARGA DETECTADA (%1s)").arg(formatar_virgula(r.restante_s, 1)),
              COR_AMARELO};
    case EstadoDeteccao::disparado:
      return {QStringLiteral("AUTO · INICIANDO ENSAIO"), COR_VERDE};
  }
  return {QStringLiteral("AUTO · MONITORANDO"), COR_TEXTO_SECUNDARIO};
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

QString caminho_automacao_ensaio() {
  return caminhos::PASTA_DADOS() + QStringLiteral("/automacao_ensaio.json");
}

ConfigAutomacaoEnsaio normalizar(const Json& config) {
  const ConfigAutomacaoEnsaio& p = CONFIG_PADRAO_AUTOMACAO;
  ConfigAutomacaoEnsaio c = p;
  if (!config.is_object()) return c;
  if (const auto it = config.find("inicio_automatico_ativo"); it != config.end())
    c.inicio_automatico_ativo = verdade(*it);
  c.carga_disparo_tf =
      numero_ou_padrao(config, "carga_disparo_tf", p.carga_disparo_tf, LIMITES_CARGA_DISPARO_TF);
  c.tempo_confirmacao_s = numero_ou_padrao(config, "tempo_confirmacao_s", p.tempo_confirmacao_s,
                                           LIMITES_TEMPO_CONFIRMACAO_S);
  c.carga_zero_tf =
      numero_ou_padrao(config, "carga_zero_tf", p.carga_zero_tf, LIMITES_CARGA_ZERO_TF);
  c.tempo_rearme_s =
      numero_ou_padrao(config, "tempo_rearme_s", p.tempo_rearme_s, LIMITES_TEMPO_REARME_S);
  // A zero band reaching the trigger would let the detector arm and fire on the same load.
  if (!(c.carga_zero_tf < c.carga_disparo_tf))
    c.carga_zero_tf = std::max(0.0, 0.25 * c.carga_disparo_tf);
  return c;
}

ConfigAutomacaoEnsaio normalizar(const ConfigAutomacaoEnsaio& config) {
  return normalizar(para_json(config));
}

Json para_json(const ConfigAutomacaoEnsaio& c) {
  Json j = Json::object();
  j["inicio_automatico_ativo"] = c.inicio_automatico_ativo;
  j["carga_disparo_tf"] = c.carga_disparo_tf;
  j["tempo_confirmacao_s"] = c.tempo_confirmacao_s;
  j["carga_zero_tf"] = c.carga_zero_tf;
  j["tempo_rearme_s"] = c.tempo_rearme_s;
  return j;
}

ConfigAutomacaoEnsaio carregar_configuracao(const QString& caminho) {
  const std::optional<Json> dados = ler_objeto_json(caminho);
  return normalizar(dados ? *dados : Json::object());
}

ResultadoSalvarAutomacao salvar_configuracao(const ConfigAutomacaoEnsaio& config,
                                             const QString& caminho) {
  ResultadoSalvarAutomacao r;
  r.config = normalizar(config);
  // A file that could not be read may hold settings the operator chose: kept whole beside the
  // new one, and nothing written when that copy cannot be made.
  std::optional<QString> copia;
  if (arquivo_json_ilegivel(caminho)) {
    copia = preservar_arquivo_corrompido(caminho, QDateTime::currentDateTime());
    if (!copia) return r;
  }
  r.gravado = gravar_json_atomico(caminho, para_json(r.config));
  if (!r.gravado && copia) QFile::remove(*copia);
  return r;
}

// ---- detector ------------------------------------------------------------------------------

const char* nome_estado(EstadoDeteccao estado) {
  switch (estado) {
    case EstadoDeteccao::aguardando_zero:
      return "aguardando_zero";
    case EstadoDeteccao::rearmando:
      return "rearmando";
    case EstadoDeteccao::armado:
      return "armado";
    case EstadoDeteccao::confirmando:
      return "confirmando";
    case EstadoDeteccao::disparado:
      return "disparado";
  }
  return "";
}

DetectorInicioAutomatico::DetectorInicioAutomatico(const ConfigAutomacaoEnsaio& config)
    : config_(normalizar(config)) {}

void DetectorInicioAutomatico::configurar(const ConfigAutomacaoEnsaio& config) {
  config_ = normalizar(config);
  resetar();
}

void DetectorInicioAutomatico::resetar() {
  armado_ = false;
  zero_desde_.reset();
  carga_desde_.reset();
}

EstadoDetector DetectorInicioAutomatico::processar(double carga_tf, std::optional<double> agora) {
  const double t = agora ? *agora : relogio_monotonico();
  const double carga = std::isnan(carga_tf) ? 0.0 : std::clamp(carga_tf, 0.0, CARGA_MAXIMA_TF);

  if (!armado_) {
    carga_desde_.reset();
    if (carga <= config_.carga_zero_tf) {
      if (!zero_desde_) zero_desde_ = t;
      const double restante = config_.tempo_rearme_s - (t - *zero_desde_);
      if (restante <= FOLGA_TEMPO_S) {
        armado_ = true;
        return {EstadoDeteccao::armado, false, 0.0};
      }
      return {EstadoDeteccao::rearmando, false, restante};
    }
    zero_desde_.reset();
    return {EstadoDeteccao::aguardando_zero, false, 0.0};
  }

  // Between the zero band and the trigger the detector stays armed: the operator may still be
  // bringing the platen down onto the specimen.
  if (carga < config_.carga_disparo_tf) {
    carga_desde_.reset();
    return {EstadoDeteccao::armado, false, 0.0};
  }
  if (!carga_desde_) carga_desde_ = t;
  const double restante = config_.tempo_confirmacao_s - (t - *carga_desde_);
  if (restante > FOLGA_TEMPO_S) return {EstadoDeteccao::confirmando, false, restante};
  // Fired: the press has to be seen unloaded for the whole re-arm time before the next start.
  resetar();
  return {EstadoDeteccao::disparado, true, 0.0};
}

// ---- glue ----------------------------------------------------------------------------------

GestorInicioAutomatico::GestorInicioAutomatico(ExecucaoEnsaio& execucao,
                                               const ConfigAutomacaoEnsaio& config,
                                               FontesInicioAutomatico fontes)
    : execucao_(execucao),
      fontes_(std::move(fontes)),
      config_(normalizar(config)),
      detector_(config_) {
  if (!fontes_.relogio) fontes_.relogio = relogio_monotonico;
  if (!fontes_.tela_ensaio_visivel) fontes_.tela_ensaio_visivel = [] { return true; };
  if (!fontes_.adiar) fontes_.adiar = [](std::function<void()> f) { f(); };
}

void GestorInicioAutomatico::mostrar_status(const TextoCor& status) {
  // The loop passes every 100 ms; an unchanged line is not worth a repaint of the panel.
  if (execucao_.vista().status_inicio_automatico == status) return;
  execucao_.definir_status_inicio_automatico(status.texto, status.cor);
}

void GestorInicioAutomatico::resetar_inicio_automatico(bool permitir) {
  permitido_ = permitir;
  ultimo_seq_ = -1;
  detector_.resetar();
  ++geracao_;
  if (!config_.inicio_automatico_ativo)
    mostrar_status({QStringLiteral("AUTO DESATIVADO"), COR_TEXTO_SECUNDARIO});
  else if (permitir)
    mostrar_status({QStringLiteral("AUTO · AGUARDANDO A PRENSA ZERADA"), COR_AMARELO});
  else
    mostrar_status({QStringLiteral("AUTO · PREPARE UM NOVO ENSAIO"), COR_TEXTO_SECUNDARIO});
}

bool GestorInicioAutomatico::resultado_por_salvar() const {
  return !execucao_.estado().ensaio_ativo && execucao_.vista().salvar_habilitado;
}

bool GestorInicioAutomatico::pode_permitir() const {
  const EstadoEnsaio& e = execucao_.estado();
  return fontes_.tela_ensaio_visivel() && !e.ensaio_ativo && !e.ensaio_salvo &&
         !resultado_por_salvar();
}

void GestorInicioAutomatico::aplicar_configuracao(const ConfigAutomacaoEnsaio& config) {
  config_ = normalizar(config);
  detector_.configurar(config_);
  resetar_inicio_automatico(pode_permitir());
}

void GestorInicioAutomatico::mostrar_status_inicial() {
  if (config_.inicio_automatico_ativo)
    mostrar_status({QStringLiteral("AUTO · PREPARE UM NOVO ENSAIO"), COR_AMARELO});
  else
    mostrar_status({QStringLiteral("AUTO DESATIVADO"), COR_TEXTO_SECUNDARIO});
}

void GestorInicioAutomatico::avaliar(ExecucaoEnsaio&, const SnapshotN1500& snap) {
  if (!config_.inicio_automatico_ativo) return;
  const EstadoEnsaio& e = execucao_.estado();
  if (!permitido_ || e.ensaio_ativo || e.ensaio_salvo || resultado_por_salvar()) return;
  if (!fontes_.tela_ensaio_visivel()) return;

  const double agora = fontes_.relogio();
  const ValidacaoSnapshot v = validar_snapshot_hardware_para_ensaio(snap, agora);
  if (!v.ok) {
    // Held reset: once the indicator is back the press must be seen at zero all over again.
    detector_.resetar();
    mostrar_status({QStringLiteral("AUTO · N1500 INDISPONÍVEL: ") + v.motivo, COR_LARANJA});
    return;
  }
  // Each reading is stepped once, so a frozen value can never confirm a load.
  if (snap.seq == ultimo_seq_) return;
  ultimo_seq_ = snap.seq;

  const EstadoDetector r = detector_.processar(*snap.valor_tf, agora);
  mostrar_status(status_deteccao(r, config_.carga_disparo_tf));

  if (!r.disparar) return;
  permitido_ = false;
  const unsigned long long geracao = geracao_;
  fontes_.adiar([this, geracao] {
    // Dropped when anything reset the automatic start meanwhile ("← NOVO", a manual start, new
    // settings) or the operator has left the test screen.
    if (geracao != geracao_ || !fontes_.tela_ensaio_visivel()) return;
    execucao_.iniciar_ensaio(true);
  });
}

}  // namespace korva
