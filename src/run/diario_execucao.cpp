/*
 * Translates the events of a running test into calls on a journal writer: start opens an entry,
 * samples are appended, and saving, invalidating or leaving closes it with a matching reason. It
 * registers as an observer of the execution and owns the writer.
 */
#include "run/diario_execucao.h"

#include "base/data_hora.h"

namespace korva {

// `execucao` is kept by reference and must outlive this object, whose destructor still uses it. An
// empty `agora` falls back to agora_iso_local.
DiarioExecucao::DiarioExecucao(ExecucaoEnsaio& execucao,
                               std::unique_ptr<diario::GravadorDiario> gravador,
                               std::function<QString()> agora)
    : execucao_(execucao),
      gravador_(std::move(gravador)),
      agora_(agora ? std::move(agora) : std::function<QString()>(agora_iso_local)) {
  execucao_.adicionar_observador(this);
}

// Unregisters first, so no event can arrive while closing. The Abandonado close is sent whatever
// came before it.
DiarioExecucao::~DiarioExecucao() {
  execucao_.remover_observador(this);
  gravador_->encerrar(diario::FimExecucao::Abandonado,
                      QStringLiteral("Programa fechado com o ensaio em aberto."), std::nullopt,
                      agora_());
}

void DiarioExecucao::execucao_iniciada(const ExecucaoEnsaio& e) {
  const DadosEnsaio& d = e.dados_ensaio();
  gravador_->abrir(
      {e.tipo_selecionado(), d.numero, d.cliente, d.obra, d.lote, d.operador, d.modo_ensaio},
      agora_());
}

void DiarioExecucao::amostra_registrada(const ExecucaoEnsaio&, double tempo_s, double carga_tf,
                                        std::optional<int> registro) {
  // The order changes here: the record number goes before the load.
  gravador_->amostra({tempo_s, registro, carga_tf});
}

void DiarioExecucao::execucao_invalidada(const ExecucaoEnsaio& e) {
  gravador_->encerrar(diario::FimExecucao::Invalidado, e.estado().motivo_invalidacao_ensaio,
                      std::nullopt, agora_());
}

void DiarioExecucao::execucao_salva(const ExecucaoEnsaio& e) {
  // The saved test's id is read from the state, so it must be there before observers are notified.
  gravador_->encerrar(diario::FimExecucao::Salvo, {}, e.estado().id_ensaio_salvo, agora_());
}

void DiarioExecucao::execucao_descartada(const ExecucaoEnsaio&) {
  gravador_->encerrar(diario::FimExecucao::Cancelado,
                      QStringLiteral("O operador deixou o ensaio sem salvar."), std::nullopt,
                      agora_());
}

}  // namespace korva
