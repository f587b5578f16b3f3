#pragma once
// "DIÁRIO DE ENSAIOS": every run the program started, newest first, with how it ended, and the
// export of one to CSV. A modal window over the history, like "VERIFICAR LAUDO". It only reads
// the journal: nothing here changes an entry or makes a test of it.
#include <QDialog>
#include <vector>

#include "screens/exportacao_historico.h"
#include "storage/diario_ensaios.h"

class QLabel;
class QTableWidget;

namespace korva {

class BotaoArredondado;

// The colour (a `COR_*` value) an end is shown in ("SALVO" green, "INVALIDADO" red, ...).
const char* cor_fim_diario(const QString& motivo);
// "2027-01-03T20:41:05" as "03/01/2027 20:41:05"; "—" for none.
QString data_hora_diario(const QString& iso);
// The end as the operator reads it: the reason, or "EM ANDAMENTO" for an entry still open.
QString texto_fim_diario(const diario::EntradaDiario& e);

// Asks where to write entry `entrada_id` (the chooser proposes a name in the documents folder)
// and writes it; tells the operator how it went. Returns the path written, empty otherwise.
QString exportar_entrada_diario(QWidget* pai, long long entrada_id,
                                const EscolherArquivoCsv& escolher);

class DialogoDiarioEnsaios : public QDialog {
  Q_OBJECT
 public:
  DialogoDiarioEnsaios(QWidget* pai, EscolherArquivoCsv escolher = {});

  // Reads the journal again.
  void recarregar();
  // Exports the selected entry.
  void exportar();

  QTableWidget* tabela() const { return tabela_; }
  QLabel* detalhe() const { return detalhe_; }
  BotaoArredondado* botao_exportar() const { return exportar_; }
  BotaoArredondado* botao_fechar() const { return fechar_; }
  const std::vector<diario::EntradaDiario>& entradas() const { return entradas_; }

 private:
  void mostrar_detalhe();

  EscolherArquivoCsv escolher_;
  std::vector<diario::EntradaDiario> entradas_;
  QTableWidget* tabela_ = nullptr;
  QLabel* contagem_ = nullptr;
  QLabel* detalhe_ = nullptr;
  BotaoArredondado* exportar_ = nullptr;
  BotaoArredondado* fechar_ = nullptr;
};

}  // namespace korva
