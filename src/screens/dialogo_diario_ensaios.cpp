/*
 * Fills a modal window with a snapshot of the journal and writes one entry of it to CSV.
 * recarregar() copies the entries into entradas_, builds one table row per entry in the same
 * order, and selects the first. From then on a row number is also an index into entradas_:
 * mostrar_detalhe() and exportar() both look the entry up that way, so the table must not be
 * sorted or filtered on its own. The export itself is a free function that needs only a parent, an
 * entry id and a file chooser.
 */
#include "screens/dialogo_diario_ensaios.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "reports/exportacao_diario.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

const QString TITULO = QStringLiteral("Diário de ensaios");

// Plain text is forced because these labels also show stored text such as the sample's site or the
// reason for an end; with Qt's automatic format, a value that looks like markup would be rendered
// instead of shown as typed.
QLabel* texto_simples(QWidget* pai, const QString& texto, const QFont& f, const char* cor) {
  QLabel* l = rotulo(pai, texto, f, QString::fromLatin1(cor));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  return l;
}

// Text of blanks alone counts as missing, but a value that is kept comes back untrimmed.
QString ou_traco(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("—") : s; }

// Column numbers of the table, in the order of the header labels set in the constructor. A new
// column needs its place here, a label there, a higher setColumnCount() and a celula() call in
// recarregar().
enum Coluna { Entrada, Inicio, Fim, Encerramento, Tipo, Amostra, Cliente, Operador, Amostras };

}  // namespace

// Cuts by fixed positions instead of parsing: day at 8, month at 5, year at 0, time at 11.
// Whatever follows the 19th character is dropped, so "2027-01-03T20:41:05.250" ends in "20:41:05".
// Shorter text, such as a bare "2027-01-03", is returned as it stands, and an empty one becomes
// the dash that an entry without an end shows.
QString data_hora_diario(const QString& iso) {
  if (iso.size() < 19) return ou_traco(iso);
  return iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4) +
         QLatin1Char(' ') + iso.mid(11, 8);
}

// A null reason means the entry is still open and gets yellow. A reason that is present but
// matches none of the three names, even an empty one, falls through to the secondary text colour.
const char* cor_fim_diario(const QString& motivo) {
  if (motivo == QLatin1String("SALVO")) return COR_VERDE;
  if (motivo == QLatin1String("INVALIDADO")) return COR_VERMELHO;
  if (motivo == QLatin1String("ABANDONADO")) return COR_LARANJA;
  if (motivo.isNull()) return COR_AMARELO;
  return COR_TEXTO_SECUNDARIO;
}

// Tests isNull(), not isEmpty(), in step with cor_fim_diario(): text and colour must agree on
// which entries are open.
QString texto_fim_diario(const diario::EntradaDiario& e) {
  return e.motivo.isNull() ? QStringLiteral("EM ANDAMENTO") : e.motivo;
}

QString exportar_entrada_diario(QWidget* pai, long long entrada_id,
                                const EscolherArquivoCsv& escolher) {
  const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString sugestao = QDir(pasta).filePath(exportacao_diario::nome_sugerido(entrada_id));
  // An empty std::function selects the system dialog; a caller's own chooser gets the same parent
  // and suggestion.
  QString caminho = escolher ? escolher(pai, sugestao) : escolher_arquivo_csv_padrao(pai, sugestao);
  if (caminho.isEmpty()) return {};
  // Only a name without a suffix is completed: "entrada7" becomes "entrada7.csv", while
  // "entrada7.txt" is left alone.
  if (QFileInfo(caminho).suffix().isEmpty()) caminho += QStringLiteral(".csv");
  try {
    const std::size_t n = exportacao_diario::exportar_entrada(caminho, entrada_id);
    // The path is substituted last, so a "%1" or "%2" inside a folder name is not taken for a
    // placeholder by a later arg().
    avisar(pai, TITULO,
           QStringLiteral("Entrada %1 do diário exportada com %2 amostra(s) em:\n%3")
               .arg(entrada_id)
               .arg(n)
               .arg(QDir::toNativeSeparators(caminho)));
    return caminho;
  } catch (const exportacao_csv::ErroExportacao& e) {
    avisar(pai, QStringLiteral("Erro ao exportar CSV"), e.mensagem(), TipoDialogo::Erro);
  }
  return {};
}

DialogoDiarioEnsaios::DialogoDiarioEnsaios(QWidget* pai, EscolherArquivoCsv escolher)
    : QDialog(pai), escolher_(std::move(escolher)) {
  setWindowTitle(QStringLiteral("KDX Korva · Diário de ensaios"));
  setModal(true);
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  v->addWidget(
      texto_simples(this, QStringLiteral("DIÁRIO DE ENSAIOS"), fonte(14, true), COR_AMARELO));
  v->addWidget(texto_simples(
      this,
      QStringLiteral("Cada ensaio iniciado neste computador, salvo ou não, com todas as leituras "
                     "como chegaram da prensa. O diário não pode ser alterado."),
      fonte(9), COR_TEXTO_SECUNDARIO));

  tabela_ = new QTableWidget(this);
  tabela_->setObjectName(QStringLiteral("tabela_diario"));
  tabela_->setAccessibleName(QStringLiteral("Entradas do diário de ensaios"));
  tabela_->setColumnCount(9);
  tabela_->setHorizontalHeaderLabels(
      {QStringLiteral("Nº"), QStringLiteral("Início"), QStringLiteral("Fim"),
       QStringLiteral("Encerramento"), QStringLiteral("Tipo"), QStringLiteral("Amostra"),
       QStringLiteral("Cliente"), QStringLiteral("Operador"), QStringLiteral("Leituras")});
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setShowGrid(false);
  tabela_->setWordWrap(false);
  // With cell-to-cell Tab movement off, Tab leaves the table for the buttons, as the tab order set
  // below expects.
  tabela_->setTabKeyNavigation(false);
  tabela_->verticalHeader()->hide();
  tabela_->verticalHeader()->setDefaultSectionSize(28);
  tabela_->horizontalHeader()->setHighlightSections(false);
  tabela_->horizontalHeader()->setStretchLastSection(true);
  tabela_->setStyleSheet(
      QStringLiteral("QTableWidget { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 8px; selection-background-color: %4; "
                     "selection-color: %5; }"
                     "QHeaderView::section { background: %6; color: %7; border: none; "
                     "padding: 4px 6px; font-weight: bold; }")
          .arg(COR_CARD, COR_TEXTO, COR_BORDA, COR_AMARELO, COR_FUNDO, COR_PAINEL,
               COR_TEXTO_SECUNDARIO));
  tabela_->setMinimumHeight(120);
  // Moving through the rows refreshes the text below the table; selectRow() in recarregar() can
  // trigger this as well.
  connect(tabela_, &QTableWidget::itemSelectionChanged, this, [this] { mostrar_detalhe(); });
  // Activating a row, by Enter or a double click depending on the platform, exports it just as the
  // button does.
  connect(tabela_, &QTableWidget::itemActivated, this, [this] { exportar(); });
  v->addWidget(tabela_, 1);

  detalhe_ = texto_simples(this, QString(), fonte(9), COR_TEXTO);
  detalhe_->setObjectName(QStringLiteral("detalhe_diario"));
  detalhe_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(detalhe_);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(10);
  contagem_ = texto_simples(this, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  botoes->addWidget(contagem_, 1);
  exportar_ = botao_korva(
      this, QStringLiteral("EXPORTAR CSV"), [this] { exportar(); }, true, 13);
  fechar_ = botao_korva(
      this, QStringLiteral("FECHAR"), [this] { reject(); }, false, 10);
  botoes->addWidget(exportar_);
  botoes->addWidget(fechar_);
  v->addLayout(botoes);

  setTabOrder(tabela_, exportar_);
  setTabOrder(exportar_, fechar_);
  aplicar_geometria_segura(this, pai, 980, 560, 600, 400);
  // Must come after every widget exists, since recarregar() writes to the table, the count, the
  // detail label and the export button without checking them for null.
  recarregar();
  tabela_->setFocus(Qt::OtherFocusReason);
}

// Replaces the snapshot first and then rebuilds the table from it. After a read error it carries
// on with no entries, so the window shows an empty journal with export disabled instead of stale
// rows.
void DialogoDiarioEnsaios::recarregar() {
  try {
    entradas_ = diario::listar_entradas();
  } catch (const std::exception& e) {
    entradas_.clear();
    avisar(this, TITULO,
           QStringLiteral("Não foi possível ler o diário de ensaios.\n\nErro: ") +
               QString::fromUtf8(e.what()),
           TipoDialogo::Erro);
  }
  tabela_->clearContents();
  tabela_->setRowCount(static_cast<int>(entradas_.size()));
  for (int r = 0; r < tabela_->rowCount(); ++r) {
    const diario::EntradaDiario& e = entradas_[std::size_t(r)];
    // setItem() gives the item to the table, which deletes it; the pointer is returned only so
    // that a cell can be styled further.
    const auto celula = [&](int c, const QString& texto) {
      auto* item = new QTableWidgetItem(texto);
      tabela_->setItem(r, c, item);
      return item;
    };
    celula(Entrada, QString::number(e.id));
    celula(Inicio, data_hora_diario(e.inicio));
    celula(Fim, data_hora_diario(e.fim));
    celula(Encerramento, texto_fim_diario(e))
        ->setForeground(QColor(QString::fromLatin1(cor_fim_diario(e.motivo))));
    celula(Tipo, ou_traco(e.identificacao.tipo_amostra));
    celula(Amostra, ou_traco(e.identificacao.numero_amostra));
    celula(Cliente, ou_traco(e.identificacao.cliente));
    celula(Operador, ou_traco(e.identificacao.operador));
    celula(Amostras, QString::number(e.amostras));
  }
  tabela_->resizeColumnsToContents();
  contagem_->setText(QStringLiteral("%1 entrada(s) no diário").arg(entradas_.size()));
  exportar_->setEnabled(!entradas_.empty());
  if (!entradas_.empty()) tabela_->selectRow(0);
  // Called directly because an empty journal selects no row, and selecting a row that is already
  // selected emits no signal; the detail text would otherwise stay as it was.
  mostrar_detalhe();
}

// The range check covers the empty table, where currentRow() is -1, and a selection signal that
// arrives while recarregar() has replaced entradas_ but not yet the rows.
void DialogoDiarioEnsaios::mostrar_detalhe() {
  const int r = tabela_->currentRow();
  if (r < 0 || r >= static_cast<int>(entradas_.size())) {
    detalhe_->setText(entradas_.empty() ? QStringLiteral("Nenhum ensaio registrado no diário.")
                                        : QString());
    return;
  }
  const diario::EntradaDiario& e = entradas_[std::size_t(r)];
  QStringList linhas;
  linhas << QStringLiteral("Entrada %1 · %2").arg(e.id).arg(texto_fim_diario(e));
  if (!e.detalhe.trimmed().isEmpty()) linhas << QStringLiteral("Motivo: ") + e.detalhe;
  if (e.ensaio_salvo_id) linhas << QStringLiteral("Ensaio salvo: ID %1").arg(*e.ensaio_salvo_id);
  const auto& i = e.identificacao;
  // The three values go into one arg() call, which replaces all the markers in a single pass, so a
  // "%2" typed in the site's name stays literal.
  linhas << QStringLiteral("Obra: %1 · Lote/traço: %2 · Modo: %3")
                .arg(ou_traco(i.obra), ou_traco(i.lote_traco), ou_traco(i.modo_ensaio));
  detalhe_->setText(linhas.join(QLatin1Char('\n')));
}

// Checks the row itself because it is public and also reached by activating a row, not just
// through the button that is disabled for an empty journal.
void DialogoDiarioEnsaios::exportar() {
  const int r = tabela_->currentRow();
  if (r < 0 || r >= static_cast<int>(entradas_.size())) {
    avisar(this, TITULO, QStringLiteral("Selecione uma entrada do diário para exportar."));
    return;
  }
  exportar_entrada_diario(this, entradas_[std::size_t(r)].id, escolher_);
}

}  // namespace korva
