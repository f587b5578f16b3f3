#pragma once
// Writing a finished test: the record, its curve and the records kept beside it go into the test
// database, and what happened comes back as plain data. Nothing here is shown; the test screen's
// presenter turns the outcome into dialogs, and the session hands the stored test to its
// listeners (schedule, PDF, cloud).
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/registro_ensaio.h"
#include "rules/documentos_ensaio.h"
#include "run/execucao_ensaio.h"

namespace korva {

// What the save summary says of the scheduled sample.
enum class VinculoAgenda { Nenhum, Vinculada, Falhou };

// A test just stored and read back, handed to every listener of the session in the order they
// joined. A listener may fill in what it did (the schedule link, the PDF's path).
struct EnsaioSalvo {
  long long id = 0;
  DadosEnsaio dados;  // the record the test ran with
  RegistroEnsaio ensaio;
  DadosEspecificos especificos;
  std::vector<PontoCurva> pontos;
  Json equipamento = Json::object();       // the profile snapshot, empty when not linked
  std::optional<QString> id_ensaio_cloud;  // the run's, when it has one
  VinculoAgenda agenda = VinculoAgenda::Nenhum;
  std::optional<QString> caminho_pdf;
  QStringList avisos;  // "Aviso: …" lines of the listeners that failed
};

// The curve of the run: the time and stress histories side by side, as long as the shorter.
std::vector<PontoCurva> preparar_pontos_para_salvar(const EstadoEnsaio& estado);

// The save record of a finished run of type `tipo`.
RegistroSalvar montar_registro_salvar(const QString& tipo, const DadosEnsaio& dados,
                                      const EstadoEnsaio& estado, const QString& status,
                                      double capacidade_prensa_tf);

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

// A message for the operator: its title and text, and whether it reports an error.
struct MensagemGravacao {
  enum class Tipo { Informacao, Aviso, Erro };
  QString titulo;
  QString texto;
  Tipo tipo = Tipo::Aviso;
};

// Why nothing was written.
enum class RecusaGravacao { Nenhuma, Invalidado, JaSalvo, SemResultado, Exemplar };

struct SaidaGravacao {
  RecusaGravacao recusa = RecusaGravacao::Nenhuma;
  std::optional<MensagemGravacao> mensagem_recusa;
  std::optional<long long> id;  // written under this id (also when a later step failed)
  // A step of (or after) the write failed: the save stops there, with this reason.
  std::optional<QString> erro;
  std::vector<MensagemGravacao> avisos;  // stored, but a record beside it was not
  QStringList linhas;                    // "Aviso: …" lines for the console
  // Once read back:
  documentos_ensaio::ClassificacaoDocumento documento{};
  bool grupo_tecnico = false;  // every active test of the group is complete
  int ensaios_no_grupo = 0;
  DadosResumoSalvo resumo;
  EnsaioSalvo ensaio;  // what the listeners are given
  bool concluido() const { return id && !erro; }
};

// Writes the finished run of type `tipo` with `dados` (its record), `status` (the panel's status
// line) and the press capacity in use, into banco's database file. Refuses an invalidated run, a
// saved one, one without a load and a specimen its exemplar cannot take, writing nothing.
SaidaGravacao gravar_resultado_ensaio(const QString& tipo, const DadosEnsaio& dados,
                                      const EstadoEnsaio& estado, const QString& status,
                                      double capacidade_prensa_tf);

}  // namespace korva
