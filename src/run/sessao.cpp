/*
 * Keeps the equipment, configuration and company data in step and tells the rest of the program
 * when they change. Each change first replaces the stored Json, then resumir derives the press
 * summary and capacity if equipment is concerned, and only then are the signals emitted, so a slot
 * that reads the session finds the new values. Saving a test follows a similar path: write first,
 * then call the listeners in turn, then copy what they reported into the outcome.
 */
#include "run/sessao.h"

#include <exception>

#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"

namespace korva {

namespace {
// Only null and {} count as empty; an array or a plain value does not.
bool vazio(const Json& j) { return j.is_null() || (j.is_object() && j.empty()); }
}  // namespace

Sessao::Sessao(QObject* parent) : QObject(parent) {}

// Overwrites the capacity too, so one set through definir_capacidade_prensa_tf lasts only until
// the next reload or applied equipment change.
void Sessao::resumir() {
  equipamento_ = resumir_equipamento(perfil_equipamento_, configuracao_);
  capacidade_tf_ = equipamento_.capacidade_tf;
}

void Sessao::recarregar() {
  perfil_equipamento_ = carregar_perfil();
  configuracao_ = configuracao_equipamento::carregar_configuracao();
  perfil_empresa_ = perfil_empresa::carregar_perfil();
  resumir();
  Q_EMIT equipamento_alterado(OrigemAlteracao::Local);
}

void Sessao::aplicar_perfil_equipamento(const Json& novo, OrigemAlteracao origem) {
  perfil_equipamento_ = vazio(novo) ? carregar_perfil() : novo;
  namespace ce = configuracao_equipamento;
  Json config = ce::carregar_configuracao();
  if (perfil_configurado(perfil_equipamento_)) {
    // The configuration names the press the profile names. Not saving it loses nothing the
    // program needs: the values below are the ones in use.
    const ResumoEquipamento r = resumir_equipamento(perfil_equipamento_, config);
    config["capacidade_tf"] = r.capacidade_tf;
    config["identificacao"] = (r.nome + QStringLiteral(" · Série ") + r.serie).toStdString();
    try {
      // If saving throws, the assignment does not happen and config keeps the capacity and
      // identification set above.
      config = ce::salvar_configuracao(config, ce::CasasNaComunicacao::Manter);
    } catch (const std::exception&) {
    }
  }
  configuracao_ = config;
  resumir();
  Q_EMIT equipamento_alterado(origem);
  Q_EMIT perfil_equipamento_alterado(origem);
}

void Sessao::aplicar_configuracao_equipamento(const Json& nova, OrigemAlteracao origem) {
  // Stricter than vazio: anything that is not a non-empty object, an array for instance, falls
  // back to the file.
  configuracao_ =
      nova.is_object() && !nova.empty() ? nova : configuracao_equipamento::carregar_configuracao();
  resumir();
  Q_EMIT equipamento_alterado(origem);
  Q_EMIT configuracao_alterada(origem);
}

void Sessao::aplicar_perfil_empresa(const Json& novo, OrigemAlteracao origem) {
  perfil_empresa_ = vazio(novo) ? perfil_empresa::carregar_perfil() : novo;
  Q_EMIT empresa_alterada(origem);
}

SaidaGravacao Sessao::salvar_ensaio(const QString& tipo, const DadosEnsaio& dados,
                                    const EstadoEnsaio& estado, const QString& status) {
  SaidaGravacao s = gravar_resultado_ensaio(tipo, dados, estado, status, capacidade_tf_);
  // Listeners hear only of a test that was written and read back; a refusal or an error returns
  // before them.
  if (!s.concluido()) return s;
  anunciar_ensaio_salvo(s.ensaio);
  // The summary was filled before the listeners ran, so the schedule result one of them may have
  // set has to be copied in afterwards.
  s.resumo.agenda = s.ensaio.agenda;
  s.linhas << s.ensaio.avisos;
  return s;
}

void Sessao::ouvir_ensaio_salvo(QString aviso, OuvinteEnsaioSalvo ouvinte) {
  ouvintes_salvo_.push_back({std::move(aviso), std::move(ouvinte)});
}

void Sessao::anunciar_ensaio_salvo(EnsaioSalvo& ensaio) {
  for (const Ouvinte& o : ouvintes_salvo_) {
    try {
      // The same object is passed along by reference, so a later listener sees what the earlier
      // ones filled in.
      o.f(ensaio);
    } catch (const std::exception& e) {
      ensaio.avisos << o.aviso.arg(QString::fromUtf8(e.what()));
    }
  }
}

}  // namespace korva
