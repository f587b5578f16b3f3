/*
 * Generates a label PDF for a schedule item or a stored test and hands its path to a viewer
 * function. Both routes end in mostrar_etiqueta(), which speaks up only when the viewer reports
 * failure. They differ in errors: the schedule's function lets exceptions reach its caller, while
 * the history's shows them itself.
 */
#include "screens/etiquetas_tela.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "reports/etiquetas.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

const QString TITULO = QStringLiteral("Etiqueta");

void mostrar_etiqueta(QWidget* pai, const QString& caminho, const AbridorPdf& abrir) {
  // Without a viewer nothing is opened and nothing is said; the file has already been written by
  // then.
  if (!abrir || abrir(caminho)) return;
  const QFileInfo arquivo(caminho);
  avisar(
      pai, QStringLiteral("Etiqueta gravada"),
      QStringLiteral("A etiqueta foi gravada, mas não foi possível abri-la: nenhum programa "
                     "para arquivos PDF respondeu neste computador.\n\nPasta: %1\nArquivo: %2\n\n"
                     "Abra-a com um leitor de PDF ou copie-a para outro computador.")
          .arg(QDir::toNativeSeparators(arquivo.absolutePath()), arquivo.fileName()),
      TipoDialogo::Aviso);
}

}  // namespace

// The returned function keeps the raw `pai` pointer, so it must not be called after that widget is
// gone.
GeradorEtiqueta gerador_etiqueta_agenda(QWidget* pai, AbridorPdf abrir) {
  return [pai, abrir = std::move(abrir)](const agenda_amostras::ItemAgenda& item) {
    mostrar_etiqueta(pai, etiquetas::gerar_etiqueta(etiquetas::amostra_de_item(item)), abrir);
  };
}

void gerar_etiqueta_historico(QWidget* pai,
                              const std::function<std::optional<long long>()>& obter_selecionado,
                              const AbridorPdf& abrir) {
  const std::optional<long long> id = obter_selecionado ? obter_selecionado() : std::nullopt;
  if (!id) return;
  QString caminho;
  try {
    const std::optional<RegistroEnsaio> ensaio = banco::buscar_ensaio(*id);
    if (!ensaio) {
      avisar(pai, TITULO, QStringLiteral("Ensaio não encontrado."));
      return;
    }
    // Stays empty when no schedule item belongs to the test or its address is blank; the label is
    // generated either way.
    QString url;
    if (const auto item = agenda_amostras::buscar_por_ensaio(*id);
        item && !item->public_url.trimmed().isEmpty())
      url = item->public_url;
    caminho = etiquetas::gerar_etiqueta(etiquetas::amostra_de_ensaio(*ensaio, url));
  } catch (const std::exception& e) {
    avisar(pai, TITULO,
           QStringLiteral("Não foi possível gerar a etiqueta.\n\nErro: %1")
               .arg(QString::fromUtf8(e.what())),
           TipoDialogo::Erro);
    return;
  }
  // Outside the try block: by now the label exists, so a problem in showing it is not reported as
  // a failure to generate it.
  mostrar_etiqueta(pai, caminho, abrir);
}

}  // namespace korva
