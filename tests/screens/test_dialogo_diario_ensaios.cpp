// "DIÁRIO DE ENSAIOS" through the real history screen over a real test database (offscreen): the
// button opens the journal, newest entry first with its end in its colour, every field plain
// text; the keyboard alone picks an entry and exports it, and Python's csv reads the file back.
// The details of a saved test show its journal entry. With KORVA_CAPTURAS set, the journal over
// the history and the details at the three window sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include "base/arquivo_json.h"
#include "base/paleta.h"
#include "screens/detalhes_ensaio.h"
#include "screens/dialogo_diario_ensaios.h"
#include "screens/tela_historico.h"
#include "storage/banco_teste.h"
#include "storage/diario_ensaios.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

using diario::FimExecucao;

// The CSV as Python's csv module reads it (UTF-8 with its mark, ";"), as a JSON list of rows.
Json ler_csv_com_python(const QString& caminho) {
  // Python checks the three BOM bytes on the raw file first, because reading as utf-8-sig would
  // accept a file without them. A failed assert makes the script exit non-zero, which the exit
  // code check below reports together with stderr.
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import csv, json, sys\n"
                          "raw = open(sys.argv[1], 'rb').read()\n"
                          "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'sem BOM'\n"
                          "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                          "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
           caminho});
  EXPECT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return Json::parse(p.readAllStandardOutput().toStdString());
}

// Each test gets its own database with four journal entries, one for each way a run ends here, and
// a history screen already loaded from it. Tests steer the file chooser through escolha_ and read
// the names it was offered from sugestoes_.
class DiarioHistorico : public ::testing::Test {
 protected:
  void SetUp() override {
    aplicar_estilos();
    ensaio_ = banco_.inserir_ensaio(QStringLiteral("CP-7"));
    {
      // A program that died in the middle of a run: found open by the next one.
      diario::GravadorDiario morto(banco_.caminho);
      // This entry is opened and given one sample but never closed with encerrar, so it has no end
      // time and the list shows it as ABANDONADO. Its start is a day before the others, which puts
      // it in the last row.
      morto.abrir({QStringLiteral("CP 10x20"), QStringLiteral("CP-1"), {}, {}, {}, {}, {}},
                  QStringLiteral("2027-01-02T09:00:00"));
      morto.amostra({0.2, 12, 0.12});
      morto.esvaziar();
      // Its destructor writes what is queued; the entry stays open, as after a crash.
    }
    // The second recorder is created only after the first is destroyed, as a new run of the
    // program would do on the same database.
    diario::GravadorDiario g(banco_.caminho);
    const auto entrada = [&](const QString& numero, const QString& cliente, const QString& inicio) {
      g.abrir({QStringLiteral("CP 10x20"), numero, cliente, QStringLiteral("Edifício Sol"),
               QStringLiteral("L-7"), QStringLiteral("Maria"), QStringLiteral("rapido")},
              inicio);
      // The three samples are (0.25, 125, 1.25), (0.5, 250, 2.5) and (0.75, 375, 3.75). The export
      // test compares the first and last with rows of the CSV, so changing the factors breaks it.
      for (int i = 1; i <= 3; ++i) g.amostra({i * 0.25, i * 125, i * 1.25});
    };
    entrada(QStringLiteral("CP-7"), QStringLiteral("Construtora Alfa"),
            QStringLiteral("2027-01-03T10:00:00"));
    // Only this entry carries the id of a saved test, which is what links it to the details window
    // and to the "Ensaio salvo" text.
    g.encerrar(FimExecucao::Salvo, {}, ensaio_, QStringLiteral("2027-01-03T10:02:30"));
    // The client holds a formula prefix, quotes, the CSV delimiter and markup at once, so one
    // entry exercises plain text display, quoting and formula handling.
    entrada(QStringLiteral("CP-8"), QStringLiteral("=HIPERLINK(\"x\"); <b>Beta</b>"),
            QStringLiteral("2027-01-03T11:00:00"));
    g.encerrar(FimExecucao::Invalidado, QStringLiteral("<b>Timeout</b> na leitura do N1500."), {},
               QStringLiteral("2027-01-03T11:00:40"));
    entrada(QStringLiteral("CP-9"), QStringLiteral("Construtora Alfa"),
            QStringLiteral("2027-01-03T12:00:00"));
    g.encerrar(FimExecucao::Cancelado, QStringLiteral("O operador deixou o ensaio sem salvar."), {},
               QStringLiteral("2027-01-03T12:00:10"));
    // The recorder queues its writes, so the queue is emptied before the screen reads the
    // database; otherwise rows or sample counts could be missing.
    g.esvaziar();

    GanchosHistorico ganchos;
    // The hook replaces the file chooser. It reads escolha_ when it is called, so a test can
    // change the answer after SetUp; an empty string stands for a cancelled chooser.
    ganchos.escolher_arquivo_csv = [this](QWidget*, const QString& sugestao) {
      sugestoes_ << sugestao;
      return escolha_;
    };
    tela_ = std::make_unique<TelaHistorico>(nullptr, std::move(ganchos));
    tela_->recarregar();
    tela_->resize(1366, 768);
    tela_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The screen goes first because its hook captures this fixture.
    tela_.reset();
    QApplication::closeAllWindows();
  }

  DialogoDiarioEnsaios* abrir_pelo_botao() {
    BotaoArredondado* b = tela_->botao(QStringLiteral("DIÁRIO DE ENSAIOS"));
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // and nullptr is returned for the caller's ASSERT_NE to stop the test.
    EXPECT_NE(b, nullptr);
    if (!b) return nullptr;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    return tela_->findChild<DialogoDiarioEnsaios*>();
  }

  teste::BancoTemporario banco_;
  long long ensaio_ = 0;
  QString escolha_;
  QStringList sugestoes_;
  std::unique_ptr<TelaHistorico> tela_;
};

TEST_F(DiarioHistorico, ListaCadaEntradaMaisNovaPrimeiroComSeuEncerramentoEmTextoSimples) {
  DialogoDiarioEnsaios* d = abrir_pelo_botao();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isModal());
  QTableWidget* t = d->tabela();
  ASSERT_EQ(t->rowCount(), 4);
  struct Linha {
    const char* amostra;
    const char* fim;
    const char* cor;
  };
  // Rows run by start time downwards: 12:00, 11:00 and 10:00 on 3 January, then 09:00 on 2
  // January.
  const Linha esperadas[] = {{"CP-9", "CANCELADO", COR_TEXTO_SECUNDARIO},
                             {"CP-8", "INVALIDADO", COR_VERMELHO},
                             {"CP-7", "SALVO", COR_VERDE},
                             {"CP-1", "ABANDONADO", COR_LARANJA}};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t->item(r, 5)->text(), esperadas[r].amostra);
    EXPECT_EQ(t->item(r, 3)->text(), esperadas[r].fim);
    EXPECT_EQ(t->item(r, 3)->foreground().color(), QColor(esperadas[r].cor));
    // Each colour must also stay readable as text on the card background, so a palette change that
    // lowers the contrast fails here.
    EXPECT_GE(razao_contraste(QColor(esperadas[r].cor), QColor(COR_CARD)), CONTRASTE_MINIMO_TEXTO);
  }
  EXPECT_EQ(t->item(0, 1)->text(), "03/01/2027 12:00:00");
  EXPECT_EQ(t->item(0, 8)->text(), "3");
  // The program died: no end time.
  EXPECT_EQ(t->item(3, 2)->text(), QStringLiteral("—"));
  EXPECT_EQ(t->item(3, 8)->text(), "1");

  // A field that looks like markup is shown as the characters it is.
  t->selectRow(1);
  EXPECT_EQ(t->item(1, 6)->text(), "=HIPERLINK(\"x\"); <b>Beta</b>");
  EXPECT_EQ(d->detalhe()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(d->detalhe()->text().contains("Motivo: <b>Timeout</b> na leitura do N1500."));
  t->selectRow(2);
  EXPECT_TRUE(d->detalhe()->text().contains(QStringLiteral("Ensaio salvo: ID %1").arg(ensaio_)));
  d->close();
}

TEST_F(DiarioHistorico, PeloTecladoExportaAEntradaEscolhidaQueOCsvDoPythonLe) {
  teste::RoteiroDialogos dialogos;
  escolha_ = banco_.pasta.filePath("invalidado");  // no suffix: ".csv" is added
  DialogoDiarioEnsaios* d = abrir_pelo_botao();
  ASSERT_NE(d, nullptr);
  // Offscreen, hasFocus() is true only inside the active window, so the dialog is activated before
  // any focus check.
  QApplication::setActiveWindow(d);
  ASSERT_TRUE(d->tabela()->hasFocus());
  EXPECT_EQ(d->tabela()->currentRow(), 0);
  QTest::keyClick(d->tabela(), Qt::Key_Down);
  EXPECT_EQ(d->tabela()->currentRow(), 1);
  // A Qt table by default uses Tab to move between cells; here it must leave the table, or the
  // keyboard could not reach the export button.
  QTest::keyClick(d->tabela(), Qt::Key_Tab);
  ASSERT_TRUE(d->botao_exportar()->hasFocus());
  QTest::keyClick(d->botao_exportar(), Qt::Key_Space);
  ASSERT_EQ(sugestoes_.size(), 1);
  // The suggested name carries the id of entry 1, the row picked with Down, so entradas() must
  // keep the same order as the table rows.
  EXPECT_TRUE(
      sugestoes_[0].endsWith(QStringLiteral("diario_ensaio_%1.csv").arg(d->entradas()[1].id)));
  ASSERT_FALSE(dialogos.pedidos().empty());
  EXPECT_TRUE(dialogos.pedidos().back().texto.contains("3 amostra(s)"))
      << dialogos.pedidos().back().texto.toStdString();

  const Json linhas = ler_csv_com_python(escolha_ + ".csv");
  // 14 label rows (0 to 13), the empty row 14, the column titles in row 15 and three samples in
  // rows 16 to 18 make 19.
  ASSERT_EQ(linhas.size(), 19u) << linhas.dump();
  const auto valor = [&](const char* rotulo) -> std::string {
    for (const auto& l : linhas)
      if (l.size() >= 2 && l[0] == rotulo) return l[1];
    // A missing label is reported here, because the empty string returned would otherwise pass the
    // check that expects an empty saved test id.
    ADD_FAILURE() << "sem a linha " << rotulo;
    return {};
  };
  EXPECT_EQ(valor("Encerramento"), "INVALIDADO");
  EXPECT_EQ(valor("Motivo"), "<b>Timeout</b> na leitura do N1500.");
  EXPECT_EQ(valor("Início"), "2027-01-03T11:00:00");
  EXPECT_EQ(valor("Fim"), "2027-01-03T11:00:40");
  EXPECT_EQ(valor("ID do ensaio salvo"), "");
  // A text a spreadsheet would run as a formula is kept as text.
  EXPECT_EQ(valor("Cliente"), "'=HIPERLINK(\"x\"); <b>Beta</b>");
  EXPECT_EQ(valor("Nº da amostra"), "CP-8");
  EXPECT_EQ(valor("Amostras"), "3");
  EXPECT_EQ(linhas[14], Json::array());  // the empty line between the two parts
  EXPECT_EQ(linhas[15], (Json{"Tempo (s)", "Registro bruto", "Carga (tf)"}));
  // Numbers use a decimal comma, which does not clash with the ";" delimiter.
  EXPECT_EQ(linhas[16], (Json{"0,25", "125", "1,25"}));
  EXPECT_EQ(linhas[18], (Json{"0,75", "375", "3,75"}));

  QTest::keyClick(d->botao_exportar(), Qt::Key_Tab);
  EXPECT_TRUE(d->botao_fechar()->hasFocus());
  // QPointer turns null if closing deletes the dialog, so the last check is valid whether it was
  // deleted or only hidden.
  QPointer<DialogoDiarioEnsaios> vivo(d);
  QTest::keyClick(d->botao_fechar(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
}

TEST_F(DiarioHistorico, ExportacaoCanceladaOuSemPastaNaoDeixaArquivo) {
  teste::RoteiroDialogos dialogos;
  DialogoDiarioEnsaios* d = tela_->abrir_diario_ensaios();
  escolha_.clear();  // the chooser cancelled
  d->exportar();
  EXPECT_TRUE(dialogos.pedidos().empty());
  // The parent folder does not exist, so the file cannot be created. The single dialog expected
  // below also confirms that the cancelled export showed none.
  escolha_ = banco_.pasta.filePath("nao/existe/diario.csv");
  d->exportar();
  ASSERT_EQ(dialogos.pedidos().size(), 1u);
  EXPECT_EQ(dialogos.pedidos()[0].titulo, "Erro ao exportar CSV");
  EXPECT_FALSE(QFileInfo::exists(escolha_));
  d->close();
}

TEST_F(DiarioHistorico, DetalhesDoEnsaioSalvoMostramSuaEntradaEExportamNa) {
  teste::RoteiroDialogos dialogos;
  std::optional<DadosDetalhes> dados = ler_detalhes_ensaio(ensaio_);
  ASSERT_TRUE(dados);
  // The data is moved into the window, so dados must not be read again until it is reassigned
  // further down.
  auto* janela = new DetalhesEnsaio(tela_.get(), std::move(*dados));
  janela->abrir();
  QCoreApplication::processEvents();
  EXPECT_EQ(janela->valor(QStringLiteral("Diário: encerramento")), "SALVO");
  EXPECT_EQ(janela->valor(QStringLiteral("Diário: início")), "03/01/2027 10:00:00");
  EXPECT_EQ(janela->valor(QStringLiteral("Diário: fim")), "03/01/2027 10:02:30");
  EXPECT_EQ(janela->valor(QStringLiteral("Diário: leituras")), "3");
  escolha_ = banco_.pasta.filePath("salvo.csv");
  EXPECT_EQ(janela->exportar_diario([this](QWidget*, const QString&) { return escolha_; }),
            escolha_);
  const Json linhas = ler_csv_com_python(escolha_);
  EXPECT_EQ(linhas[3], (Json{"Encerramento", "SALVO"}));
  EXPECT_EQ(linhas[5], (Json{"ID do ensaio salvo", std::to_string(ensaio_)}));
  teste::capturar(janela, "detalhes_diario");
  janela->close();

  // A test with no journal entry (saved before the journal existed) has none of these rows.
  const long long antigo = banco_.inserir_ensaio(QStringLiteral("CP-0"));
  dados = ler_detalhes_ensaio(antigo);
  ASSERT_TRUE(dados);
  EXPECT_FALSE(dados->diario);
  for (const auto& [rotulo, valor] : linhas_detalhes(*dados))
    EXPECT_FALSE(rotulo.startsWith(QStringLiteral("Diário"))) << rotulo.toStdString();
}

// The journal over the history, as the operator sees them, at the three window sizes.
TEST_F(DiarioHistorico, Capturas) {
  if (qEnvironmentVariableIsEmpty("KORVA_CAPTURAS")) GTEST_SKIP();
  for (const QSize tamanho : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    tela_->resize(tamanho);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    tela_->grab().save(QDir(qEnvironmentVariable("KORVA_CAPTURAS"))
                           .filePath(QStringLiteral("historico_diario_%1x%2.png")
                                         .arg(tamanho.width())
                                         .arg(tamanho.height())));
    DialogoDiarioEnsaios* d = tela_->abrir_diario_ensaios();
    // The dialog keeps a 40 pixel margin on small windows: 640x440 gives 600x400, while both
    // larger sizes give 980x560.
    d->resize(std::min(980, tamanho.width() - 40), std::min(560, tamanho.height() - 40));
    d->tabela()->selectRow(1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The dialog is a window of its own and is not part of the screen's grab, so it is painted
    // over a darkened copy, centred.
    QPixmap quadro = tela_->grab();
    {
      // The inner scope ends the painter before the pixmap is saved.
      QPainter p(&quadro);
      p.fillRect(quadro.rect(), QColor(0, 0, 0, 110));
      const QPixmap janela = d->grab();
      p.drawPixmap((quadro.width() - janela.width()) / 2, (quadro.height() - janela.height()) / 2,
                   janela);
    }
    EXPECT_TRUE(quadro.save(QDir(qEnvironmentVariable("KORVA_CAPTURAS"))
                                .filePath(QStringLiteral("diario_ensaios_%1x%2.png")
                                              .arg(tamanho.width())
                                              .arg(tamanho.height()))));
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace korva
