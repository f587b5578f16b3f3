#pragma once
// "SALVAR": a finished test goes into the test database with its curve and the records kept
// beside it, the test screen's buttons follow, and the result dialog asks what comes next. The
// flow runs without a window of its own: the database file is banco's, dialogs go through the
// replaceable presenters, and whatever later parts of the program do after a save comes in
// through `GanchosSalvar`.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/registro_ensaio.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/execucao_ensaio.h"
#include "run/sessao.h"

class QWidget;

namespace korva {

class ControladorEnsaio;

// What the cloud queue receives of a saved test.
struct ResultadoSalvoCloud {
  std::optional<QString> id_ensaio_cloud;  // the run's, when it has one
  long long id = 0;
  RegistroEnsaio ensaio;
  DadosEspecificos especificos;
  std::vector<PontoCurva> pontos;
  Json equipamento;  // the profile snapshot, empty when not linked
  std::optional<QString> caminho_pdf;
};

// Where the rest of the program plugs into a save. Every member may stay empty: the step it
// stands for is then skipped (a scheduled sample cannot be marked, no PDF is made yet, ...).
struct GanchosSalvar {
  QWidget* pai = nullptr;  // the dialogs' parent
  // The press capacity in use; empty: the one the form recorded.
  std::function<double()> capacidade_prensa_tf;
  // The scheduled sample the test realised is done; throws on failure.
  std::function<void(long long amostra_id, long long ensaio_id)> marcar_realizada;
  std::function<void()> atualizar_resumo_agenda_home;
  // The individual PDF of the saved test: its path; throws on failure.
  std::function<QString(long long ensaio_id)> gerar_laudo_individual;
  // Queues the result for the cloud; throws on failure. Never blocks.
  std::function<void(const ResultadoSalvoCloud&)> enfileirar_resultado;
  std::function<void()> encerrar_ao_vivo;  // the run's live publication ends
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

// The curve of the run: the time and stress histories side by side, as long as the shorter.
std::vector<PontoCurva> preparar_pontos_para_salvar(const EstadoEnsaio& estado);

// The save record of a finished run of type `tipo`.
RegistroSalvar montar_registro_salvar(const QString& tipo, const DadosEnsaio& dados,
                                      const EstadoEnsaio& estado, const QString& status,
                                      double capacidade_prensa_tf);

// "RELATÓRIO DE ENSAIO" → "Relatório De Ensaio": upper case after anything but a letter.
QString titulo_capitalizado(const QString& titulo);

// What the summary says of a save.
struct DadosResumoSalvo {
  long long id = 0;
  double capacidade_prensa_tf = 0.0;
  double taxa_media_mpa_s = 0.0;
  double percentual_tempo_faixa = 0.0;
  QString titulo_documento;
  long long pontos = 0;
  bool rastreabilidade_vinculada = false;
  VinculoAgenda agenda = VinculoAgenda::Nenhum;
  int ensaios_no_grupo = 0;
};
QString montar_resumo_salvo(const DadosResumoSalvo& d);

// What one press of "SALVAR" did, for the caller and the tests.
struct ResultadoSalvar {
  std::optional<long long> id;  // the test was written under this id
  bool concluido = false;       // every step ran and the result dialog was shown
  QString resumo;
  EscolhaResultado escolha;
};

ResultadoSalvar salvar_resultado_ensaio(ControladorEnsaio& controlador, const GanchosSalvar& g);

}  // namespace korva
