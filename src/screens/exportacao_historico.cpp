/*
 * Runs a history export from start to finish: choose the path, ask about curves, write the main
 * CSV, then the curve files, and report the totals. Both writing stages share one progress
 * callback, which exists only for long lists. Cancelling the first stage ends the export without a
 * result, while cancelling the curves still returns the CSV's path and reports how many curves
 * were written.
 */
#include "screens/exportacao_historico.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <memory>

#include "reports/exportacao_csv.h"
#include "storage/sqlite.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

const QString TITULO = QStringLiteral("Exportar CSV");

}  // namespace

QString escolher_arquivo_csv_padrao(QWidget* pai, const QString& sugestao) {
  return QFileDialog::getSaveFileName(
      pai, QStringLiteral("Salvar ensaios em CSV"), sugestao,
      QStringLiteral("Planilha CSV (*.csv);;Todos os arquivos (*)"));
}

std::optional<QString> exportar_csv_historico(QWidget* pai, const std::vector<long long>& ids,
                                              const EscolherArquivoCsv& escolher) {
  if (ids.empty()) {
    avisar(pai, TITULO, QStringLiteral("Nenhum ensaio listado ou marcado para exportar."));
    return std::nullopt;
  }
  const QString pasta_inicial = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString sugestao =
      QDir(pasta_inicial)
          .filePath(QStringLiteral("ensaios_%1.csv")
                        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
  QString caminho = (escolher ? escolher : escolher_arquivo_csv_padrao)(pai, sugestao);
  if (caminho.isEmpty()) return std::nullopt;
  if (QFileInfo(caminho).suffix().isEmpty()) caminho += QStringLiteral(".csv");

  // Asked before any writing starts, so the operator is not interrupted between the two stages.
  const bool curvas = perguntar(
      pai, TITULO,
      QStringLiteral("Exportar também a curva de cada ensaio (tempo, carga e tensão), um arquivo "
                     "por ensaio?"));

  std::unique_ptr<QProgressDialog> progresso;
  exportacao_csv::Progresso avancar;
  // The limit itself still runs without a window: 300 tests show none, 301 do. Below that, avancar
  // stays an empty function.
  if (ids.size() > LIMITE_PROGRESSO_CSV) {
    progresso = std::make_unique<QProgressDialog>(QStringLiteral("Exportando ensaios…"),
                                                  QStringLiteral("Cancelar"), 0,
                                                  static_cast<int>(ids.size()), pai);
    progresso->setWindowTitle(TITULO);
    progresso->setWindowModality(Qt::WindowModal);
    // Shows the window at once instead of after Qt's default delay.
    progresso->setMinimumDuration(0);
    // Captures the pointer by reference, so it may run only while progresso holds a dialog.
    // processEvents() lets a click on "Cancelar" be handled during the loop, and the false
    // returned afterwards carries the request to the exporter.
    avancar = [&progresso](std::size_t feitos, std::size_t) {
      progresso->setValue(static_cast<int>(feitos));
      QCoreApplication::processEvents();
      return !progresso->wasCanceled();
    };
  }

  std::size_t linhas = 0;
  std::vector<QString> arquivos_curvas;
  QString pasta_curvas;
  bool curvas_canceladas = false;
  try {
    const std::optional<std::size_t> feitas =
        exportacao_csv::exportar_ensaios(caminho, ids, avancar);
    if (!feitas) return std::nullopt;
    linhas = *feitas;
    if (curvas) {
      const QFileInfo info(caminho);
      // The folder sits beside the CSV and drops only the last suffix: "ensaios_2027-01-03.csv"
      // gives "ensaios_2027-01-03_curvas".
      pasta_curvas = info.dir().filePath(info.completeBaseName() + QStringLiteral("_curvas"));
      if (progresso) {
        progresso->setLabelText(QStringLiteral("Exportando curvas…"));
        // The second stage counts the same ids again from the start, so the range can stay as it
        // is.
        progresso->setValue(0);
      }
      arquivos_curvas =
          exportacao_csv::exportar_curvas(pasta_curvas, ids, avancar, &curvas_canceladas);
    }
  } catch (const exportacao_csv::ErroExportacao& e) {
    avisar(pai, QStringLiteral("Erro ao exportar CSV"), e.mensagem(), TipoDialogo::Erro);
    return std::nullopt;
  } catch (const sql::ErroBanco& e) {
    avisar(pai, QStringLiteral("Erro ao exportar CSV"),
           QStringLiteral("Não foi possível ler os ensaios.\n\nErro: ") + e.mensagem(),
           TipoDialogo::Erro);
    return std::nullopt;
  }
  // Closes the progress window before the closing message appears; avancar must not be called from
  // here on.
  progresso.reset();

  QString texto = QStringLiteral("%1 ensaio(s) exportado(s) para:\n%2")
                      .arg(linhas)
                      .arg(QDir::toNativeSeparators(caminho));
  if (curvas)
    texto +=
        (curvas_canceladas
             ? QStringLiteral("\n\nExportação das curvas cancelada: %1 curva(s) gravada(s) em:\n%2")
             : QStringLiteral("\n\n%1 curva(s) em:\n%2"))
            .arg(arquivos_curvas.size())
            .arg(QDir::toNativeSeparators(pasta_curvas));
  avisar(pai, TITULO, texto, TipoDialogo::Informacao);
  return caminho;
}

}  // namespace korva
