#pragma once
// "SALVAR" as the operator sees it: the session writes the finished test and tells its
// listeners (gravar_resultado, sessao); this presenter shows the refusals and warnings, sets the
// test screen's buttons and asks, in the result dialog, what comes next. Dialogs go through the
// replaceable presenters.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/registro_ensaio.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/execucao_ensaio.h"
#include "run/gravar_resultado.h"
#include "run/sessao.h"

class QWidget;

namespace korva {

class ControladorEnsaio;

// What the presenter needs besides the session: the dialogs' parent, the result dialog's schedule
// list and the operator's choices after it. Every member may stay empty.
struct GanchosSalvar {
  QWidget* pai = nullptr;  // the dialogs' parent
  // The result dialog's schedule list and its refresh.
  std::function<std::optional<std::vector<AmostraAgendaResumo>>()> listar_amostras;
  std::function<agenda_amostras::MarcaAgenda()> marca_agenda;
  std::function<void()> sincronizar_agenda;
  // What the operator chose after the dialog.
  std::function<void(long long amostra_id)> preparar_ensaio_agendado;
  std::function<void(const DadosEnsaio& modelo)> preparar_semelhante;
  std::function<void()> abrir_novo_em_branco;
  // The document buttons (of the dialog and of the test screen).
  std::function<void()> gerar_relatorio_individual;
  std::function<void()> gerar_relatorio_grupo;
  // Lines for the standard output ("Aviso: …"); empty: stdout.
  std::function<void(const QString&)> escrever_linha;
};

QString montar_resumo_salvo(const DadosResumoSalvo& d);

// What one press of "SALVAR" did, for the caller and the tests.
struct ResultadoSalvar {
  std::optional<long long> id;  // the test was written under this id
  bool concluido = false;       // every step ran and the result dialog was shown
  QString resumo;
  EscolhaResultado escolha;
};

ResultadoSalvar salvar_resultado_ensaio(ControladorEnsaio& controlador, Sessao& sessao,
                                        const GanchosSalvar& g);

}  // namespace korva
