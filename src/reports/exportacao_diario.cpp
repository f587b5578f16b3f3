/*
 * Exports one journal entry as CSV: it reads the entry and its samples, builds the whole text in
 * memory, then writes it through a temporary file. Fields are formatted by the functions of the
 * test export, so both kinds of file follow the same rules. Because reading comes first, a failed
 * read or an unknown id leaves the target untouched.
 */
#include "reports/exportacao_diario.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include "storage/diario_ensaios.h"

namespace korva::exportacao_diario {

namespace {

using exportacao_csv::campo_numero;
using exportacao_csv::campo_texto;
using exportacao_csv::ErroExportacao;

// Joins the fields as they come, without quoting. Texts must already have passed through
// campo_texto, or a semicolon inside one would split it into two columns.
QString linha(std::initializer_list<QString> campos) {
  return QStringList(campos).join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

// A null reason marks an entry that has not ended; an empty but non-null one is shown as it is.
QString motivo_exibido(const diario::EntradaDiario& e) {
  return e.motivo.isNull() ? QStringLiteral("EM ANDAMENTO") : e.motivo;
}

}  // namespace

QString nome_sugerido(long long entrada_id) {
  return QStringLiteral("diario_ensaio_%1.csv").arg(entrada_id);
}

std::size_t exportar_entrada(const QString& caminho, long long entrada_id) {
  std::optional<diario::EntradaDiario> e;
  std::vector<diario::AmostraDiario> amostras;
  // Whatever standard exception the journal raises is turned into ErroExportacao, so the caller
  // has one type to handle.
  try {
    e = diario::buscar_entrada(entrada_id);
    if (e) amostras = diario::buscar_amostras(entrada_id);
  } catch (const std::exception& erro) {
    throw ErroExportacao(QStringLiteral("Não foi possível ler o diário de ensaios: %1")
                             .arg(erro.what())
                             .toStdString());
  }
  if (!e)
    throw ErroExportacao(QStringLiteral("A entrada %1 não existe no diário de ensaios.")
                             .arg(entrada_id)
                             .toStdString());

  const auto& id = e->identificacao;
  // A missing integer becomes an empty field, not a zero that could be taken for a real id.
  const auto numero_inteiro = [](std::optional<long long> v) {
    return v ? QString::number(*v) : QString();
  };
  QString texto;
  texto += linha({campo_texto(QStringLiteral("Entrada do diário")), QString::number(e->id)});
  texto += linha({campo_texto(QStringLiteral("Início")), campo_texto(e->inicio)});
  texto += linha({campo_texto(QStringLiteral("Fim")), campo_texto(e->fim)});
  texto += linha({campo_texto(QStringLiteral("Encerramento")), campo_texto(motivo_exibido(*e))});
  texto += linha({campo_texto(QStringLiteral("Motivo")), campo_texto(e->detalhe)});
  texto += linha(
      {campo_texto(QStringLiteral("ID do ensaio salvo")), numero_inteiro(e->ensaio_salvo_id)});
  texto += linha({campo_texto(QStringLiteral("Tipo de amostra")), campo_texto(id.tipo_amostra)});
  texto += linha({campo_texto(QStringLiteral("Nº da amostra")), campo_texto(id.numero_amostra)});
  texto += linha({campo_texto(QStringLiteral("Cliente")), campo_texto(id.cliente)});
  texto += linha({campo_texto(QStringLiteral("Obra")), campo_texto(id.obra)});
  texto += linha({campo_texto(QStringLiteral("Lote/traço")), campo_texto(id.lote_traco)});
  texto += linha({campo_texto(QStringLiteral("Operador")), campo_texto(id.operador)});
  texto += linha({campo_texto(QStringLiteral("Modo")), campo_texto(id.modo_ensaio)});
  // The same count the function returns, so a reader can check that the list below is whole.
  texto += linha({campo_texto(QStringLiteral("Amostras")), QString::number(amostras.size())});
  // The empty line separates the label and value pairs from the sample table, which has three
  // columns.
  texto += QStringLiteral("\r\n");
  texto += linha({campo_texto(QStringLiteral("Tempo (s)")),
                  campo_texto(QStringLiteral("Registro bruto")),
                  campo_texto(QStringLiteral("Carga (tf)"))});
  // A sample without a raw reading keeps its line, with the middle field empty.
  for (const auto& a : amostras)
    texto += linha({campo_numero(a.tempo_s), a.registro ? QString::number(*a.registro) : QString(),
                    campo_numero(a.carga_tf)});

  // If the function throws before commit(), the destructor drops the temporary file and a previous
  // target survives.
  QSaveFile arquivo(caminho);
  if (!arquivo.open(QIODevice::WriteOnly))
    throw ErroExportacao(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                             .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                             .toStdString());
  arquivo.write("\xEF\xBB\xBF");
  arquivo.write(texto.toUtf8());
  // The writes above are not checked one by one: QSaveFile remembers a write error and commit()
  // then fails.
  if (!arquivo.commit())
    throw ErroExportacao(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                             .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                             .toStdString());
  return amostras.size();
}

}  // namespace korva::exportacao_diario
