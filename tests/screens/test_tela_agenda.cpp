// The schedule screen and the sample dialog through their real widgets (offscreen), over a real
// database file: the age presets and the age line, a refused save that keeps the dialog open,
// the table's filter, count line and colours, the refusals for done and cloud samples, cancel and
// reactivate, the preparation of a test into the new-test form, and the arrangements by width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "base/paleta.h"
#include "screens/dialogo_amostra.h"
#include "screens/tela_agenda.h"
#include "screens/tela_novo_ensaio.h"
#include "storage/banco.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace aa = agenda_amostras;
using teste::RoteiroDialogos;

// The day comes first with four digits for the year, the text form the date fields show and the
// samples are saved with.
QString data(const QDate& d) { return d.toString("dd/MM/yyyy"); }
QDate hoje() { return QDate::currentDate(); }

// Types as a person does: a press and a release per character.
void digitar(QLineEdit* e, const QString& texto) {
  e->setFocus();
  for (const QChar c : texto) {
    // For letters and digits the Qt key code equals the upper-case character code, so 'f' gives
    // 0x46, Qt::Key_F. The text inserted comes from the event's last argument, which keeps the
    // original case.
    const int tecla = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &press);
    // The release matters as much as the press: the agenda's search reacts to it, so a press alone
    // would change the text and leave the list as it was.
    QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &solta);
  }
}

void redigitar(QLineEdit* e, const QString& texto) {
  // Empties the field first, since digitar adds at the cursor and would otherwise extend the old
  // text.
  e->clear();
  digitar(e, texto);
}

// Reads the palette's text colour, so these checks hold for labels coloured through the palette.
QString cor_texto(const QLabel* l) { return l->palette().color(QPalette::WindowText).name(); }
// Passing both sides through QColor::name() gives the same #rrggbb spelling, so the comparison
// doesn't depend on how the constant is written.
QString cor(const char* c) { return QColor(c).name(); }

// A layout may still hold the old minimum size when the first resize arrives. Each try therefore
// resizes and then runs pending events, up to three times, until the width is taken. If it is not,
// the function returns without failing, so callers that care must check the size themselves. The
// height is not checked here.
void mostrar_com_largura(QWidget* w, int largura, int altura = 768) {
  w->show();
  for (int vez = 0; vez < 3; ++vez) {
    w->resize(largura, altura);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (w->width() == largura) return;
  }
}

// Gives each test its own database file in a temporary folder, a clock fixed at noon and helpers
// to create samples and open the screen. Ids and totals therefore start fresh in each test, which
// several expectations rely on.
class Agenda : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { aplicar_estilos(); }
  void SetUp() override {
    // A failed ASSERT here skips the test body, so no test runs against some other database path.
    ASSERT_TRUE(pasta_.isValid());
    banco::definir_caminho_banco(pasta_.filePath("kdx_ensaios.db"));
    // Noon of today: the store and the dialog agree on the day.
    aa::definir_relogio([] { return QDateTime(QDate::currentDate(), QTime(12, 0)); });
  }
  void TearDown() override {
    // Clock and path are process-wide settings, so both are put back here. This runs before pasta_
    // is destroyed and its folder removed.
    aa::definir_relogio({});
    banco::definir_caminho_banco({});
  }

  // Both dates are offsets in days from today, negative for the past: (-7, 0) is a sample moulded
  // a week ago and due today, with an age of 7 days. Returns the id given by the store.
  long long programar(const QString& numero, int moldagem_dias, int prevista_dias,
                      const QString& resistencia = {}, const QString& cliente = {}) {
    aa::EntradaAmostra e;
    e.tipo_amostra = "CP 10x20";
    e.numero_amostra = numero;
    e.cliente = cliente;
    e.data_moldagem = data(hoje().addDays(moldagem_dias));
    e.data_prevista = data(hoje().addDays(prevista_dias));
    e.resistencia_especificada = resistencia;
    return aa::salvar_amostra(e);
  }

  // What the cloud synchronisation leaves behind.
  void tornar_cloud(long long id) {
    // Writes the row directly with SQL. The cloud id is built from the local one, such as
    // "nuvem-3" for id 3, so two samples in one test don't share it.
    sql::Conexao c = banco::conectar();
    c.preparar(
         "UPDATE amostras_programadas SET origem = 'CLOUD', cloud_sample_id = ?1 "
         "WHERE id = ?2")
        .vincular_todos(QStringLiteral("nuvem-%1").arg(id), id)
        .executar();
  }

  // Builds the screen and does the first load, which already counts as one call of the summary
  // hook. Samples written later show up at the next reload, for instance when the filter changes.
  std::unique_ptr<TelaAgenda> tela(GanchosAgenda g = {}) {
    auto t = std::make_unique<TelaAgenda>(nullptr, std::move(g));
    t->carregar_agenda_amostras();
    return t;
  }

  QTemporaryDir pasta_;
};

// ---- the sample dialog ----

TEST_F(Agenda, PresetsCalculamADataPrevistaEALinhaDeIdade) {
  // No item means a new sample: moulding starts as today and the age choice as OUTRO, which leaves
  // the planned date open for typing.
  DialogoAmostra d(nullptr, std::nullopt, {}, {});
  d.show();
  EXPECT_EQ(d.windowTitle(), "KDX Korva · Programar amostra");
  EXPECT_EQ(d.combo_tipo()->currentText(), "CP 10x20");
  EXPECT_EQ(d.campo_moldagem()->text(), data(hoje()));
  EXPECT_EQ(d.idade_escolhida(), "OUTRO");
  EXPECT_FALSE(d.campo_prevista()->isReadOnly());

  // Typing bare digits also checks that the field puts in the slashes itself.
  redigitar(d.campo_moldagem(), "01032026");
  EXPECT_EQ(d.campo_moldagem()->text(), "01/03/2026");
  d.botao_idade("28d")->click();
  EXPECT_TRUE(d.botao_idade("28d")->isChecked());
  EXPECT_FALSE(d.botao_idade("OUTRO")->isChecked());
  // 1 March plus 28 days is 29 March. The field is locked because the preset now owns the value.
  EXPECT_EQ(d.campo_prevista()->text(), "29/03/2026");
  EXPECT_TRUE(d.campo_prevista()->isReadOnly());
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: 28 dias");
  EXPECT_EQ(cor_texto(d.label_idade()), cor(COR_AMARELO));

  // The planned date follows the moulding date while a preset is active.
  redigitar(d.campo_moldagem(), "02032026");
  EXPECT_EQ(d.campo_prevista()->text(), "30/03/2026");

  d.botao_idade("1d")->click();
  EXPECT_EQ(d.campo_prevista()->text(), "03/03/2026");
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: 1 dia");

  d.botao_idade("OUTRO")->click();
  EXPECT_FALSE(d.campo_prevista()->isReadOnly());
  // Planned on the moulding day itself is a valid age of 0 days; one day earlier, below, is the
  // first value reported in red.
  redigitar(d.campo_prevista(), "02032026");
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: 0 dias");
  redigitar(d.campo_prevista(), "01032026");
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: data prevista anterior à moldagem");
  EXPECT_EQ(cor_texto(d.label_idade()), cor(COR_VERMELHO));
  // A date still being typed is not an error yet: the age line shows a dash instead of a warning.
  redigitar(d.campo_prevista(), "0103");
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: -");

  // A preset over a moulding date that is no date.
  redigitar(d.campo_moldagem(), "31022026");
  // With 31 February there is nothing to add 7 days to, so the planned date is emptied rather than
  // left at its former value. The field stays locked, since the preset is still active.
  d.botao_idade("7d")->click();
  EXPECT_EQ(d.campo_prevista()->text(), "");
  EXPECT_TRUE(d.campo_prevista()->isReadOnly());
  EXPECT_EQ(d.label_idade()->text(), "IDADE PROGRAMADA: informe uma data de moldagem válida");
  EXPECT_EQ(cor_texto(d.label_idade()), cor(COR_VERMELHO));
}

// On editing, the preset is derived from the two saved dates. An age of 7 days matches a preset
// and locks the planned date; 14 matches none, so the dialog opens on OUTRO with the field
// editable.
TEST_F(Agenda, EdicaoAbreNoPresetDaIdadeGuardada) {
  struct Caso {
    int idade;
    const char* preset;
    bool somente_leitura;
  };
  for (const Caso c : {Caso{14, "OUTRO", false}, Caso{7, "7d", true}}) {
    // Moulded c.idade days ago and due today, so the difference between the dates is the age under
    // test.
    const long long id = programar(QStringLiteral("E-%1").arg(c.idade), -c.idade, 0, "35,5");
    DialogoAmostra d(nullptr, aa::buscar_amostra(id), {}, {});
    EXPECT_EQ(d.windowTitle(), "KDX Korva · Editar amostra programada");
    EXPECT_EQ(d.botao_salvar()->text(), "SALVAR ALTERAÇÕES");
    EXPECT_EQ(d.idade_escolhida(), c.preset) << c.idade;
    EXPECT_EQ(d.campo_prevista()->isReadOnly(), c.somente_leitura) << c.idade;
    EXPECT_EQ(d.campo_prevista()->text(), data(hoje()));
    // Saved as "35,5" and shown with two decimals.
    EXPECT_EQ(d.campo_resistencia()->text(), "35,50");
    EXPECT_EQ(d.label_idade()->text(), QStringLiteral("IDADE PROGRAMADA: %1 dias").arg(c.idade));
  }
}

TEST_F(Agenda, SalvarRecusadoMostraAMensagemDoBancoEFicaAberto) {
  // The existing sample that the second attempt below collides with.
  programar("CP-01", -3, 4);
  int salvos = 0;
  DialogoAmostra d(nullptr, std::nullopt, {}, [&](long long) { ++salvos; });
  d.show();
  // The number is still blank. The refusal appears in the dialog's own error label, with no
  // message box.
  d.botao_salvar()->click();
  EXPECT_EQ(d.label_erro()->text(), "Informe o número / identificação da amostra.");
  EXPECT_EQ(cor_texto(d.label_erro()), cor(COR_VERMELHO));
  EXPECT_TRUE(d.isVisible());

  // The same sample again: the store's duplicate rule, and still nothing written.
  redigitar(d.campo_numero(), "CP-01");
  // Same number and the same two offsets as the programar call above, so the store sees a
  // duplicate. The type is left at its default, CP 10x20, which is also what programar uses.
  d.campo_moldagem()->setText(data(hoje().addDays(-3)));
  d.campo_prevista()->setText(data(hoje().addDays(4)));
  // Ctrl+Enter saves.
  QKeyEvent ctrl_enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  // Sent to the number field, where the user would be typing, so the shortcut has to work from
  // inside a line edit.
  QApplication::sendEvent(d.campo_numero(), &ctrl_enter);
  EXPECT_EQ(d.label_erro()->text(),
            "Já existe uma amostra programada com a mesma identificação, grupo e datas.");
  EXPECT_TRUE(d.isVisible());
  // Neither refusal may call the saved callback, and the total below stays at the one sample made
  // at the start.
  EXPECT_EQ(salvos, 0);
  EXPECT_EQ(aa::resumo().total, 1);

  // A new number saves and closes; with no labels in this version it only says so.
  redigitar(d.campo_numero(), "CP-02");
  // Has to exist before salvar(), which opens the success message; the script answers it and
  // records its title, kind and text.
  RoteiroDialogos roteiro({0});
  EXPECT_TRUE(d.salvar());
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(salvos, 1);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Amostra programada");
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Informacao);
  // The total can stand in for the id because this database holds two samples numbered from 1: the
  // new one is #2 and the count is 2.
  EXPECT_EQ(roteiro.pedidos()[0].texto,
            QStringLiteral("Amostra #%1 programada com sucesso.").arg(aa::resumo().total));
  EXPECT_EQ(aa::resumo().total, 2);
}

// Where labels can be made, a new sample offers its label, and "Sim" opens that sample's.
TEST_F(Agenda, NovaAmostraOfereceAEtiquetaQuandoElaExiste) {
  // Passing a label callback to the dialog is what turns the plain success message into a
  // question. The callback notes the number of the sample it receives, which shows that the one
  // just saved is handed over.
  QStringList abertas;
  DialogoAmostra d(nullptr, std::nullopt,
                   [&](const aa::ItemAgenda& a) { abertas << a.numero_amostra; }, {});
  d.show();
  redigitar(d.campo_numero(), "CP-03");
  d.campo_prevista()->setText(data(hoje().addDays(4)));
  RoteiroDialogos roteiro({1});  // "Sim"
  ASSERT_TRUE(d.salvar());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Amostra programada");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.endsWith(
      "programada com sucesso.\n\nA etiqueta já está pronta. Deseja abrir o PDF para imprimir "
      "agora?"));
  EXPECT_EQ(abertas, QStringList{"CP-03"});
}

// The arrangement changes at 760 pixels: 759 is narrow and 760 is wide. The limit is first tested
// by passing widths to aplicar_layout, then by resizing the real window.
TEST_F(Agenda, DialogoArrumaOsCamposPelaLargura) {
  DialogoAmostra d(nullptr, std::nullopt, {}, {});
  EXPECT_GE(d.minimumWidth(), 520);
  EXPECT_GE(d.minimumHeight(), 430);
  d.aplicar_layout(759);
  EXPECT_EQ(d.modo_layout(), "estreito");
  d.aplicar_layout(760);
  EXPECT_EQ(d.modo_layout(), "largo");
  for (const QSize tamanho : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    mostrar_com_largura(&d, tamanho.width(), tamanho.height());
    EXPECT_EQ(d.modo_layout(), tamanho.width() < 760 ? "estreito" : "largo");
  }
  // Fills the error line so that the captured pictures include it.
  d.label_erro()->setText("Informe o número / identificação da amostra.");
  teste::capturar(&d, "dialogo_amostra");
  // The end of the narrow arrangement: the buttons across the width, saving on top.
  mostrar_com_largura(&d, 640, 440);
  // The maximum is read after the resize, because the narrow arrangement is taller and changes the
  // scroll range.
  d.rolagem()->verticalScrollBar()->setValue(d.rolagem()->verticalScrollBar()->maximum());
  EXPECT_LT(d.botao_salvar()->y(), d.botao_cancelar()->y());
  EXPECT_EQ(d.botao_salvar()->width(), d.botao_cancelar()->width());
  teste::capturar(&d, "dialogo_amostra_fim", {QSize(640, 440)});

  // The wheel scrolls one unit per notch.
  QScrollBar* barra = d.rolagem()->verticalScrollBar();
  barra->setValue(0);
  // An angle delta of 120 is one wheel notch, so -240 is two notches down and the bar must move by
  // two single steps. Qt's usual setting of three lines per notch would give six. The event goes
  // to the viewport, where a scroll area receives its wheel events.
  QWheelEvent roda(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(d.rolagem()->viewport(), &roda);
  EXPECT_EQ(barra->value(), 2 * barra->singleStep());
}

// ---- the screen ----

TEST_F(Agenda, FiltroPendentesEscondeAtrasadasQueAContagemInforma) {
  // One sample for each display status. The late one has age 28 and was due two days ago, which is
  // past the one-day tolerance for cylinders, so it shows as plain ATRASADO.
  const long long atrasada = programar("ATR", -30, -2, "", "Construtora Alfa");
  const long long de_hoje = programar("HOJ", -28, 0, "35,5");
  const long long futura = programar("FUT", -1, 6);
  const long long feita = programar("FEI", -10, -3);
  const long long cancelada = programar("CAN", -5, 2);
  // Links the sample to test number 77, which turns its status into REALIZADO whatever its dates
  // say.
  aa::marcar_realizada(feita, 77);
  aa::cancelar_amostra(cancelada);

  auto t = tela();
  EXPECT_EQ(t->combo_filtro()->currentText(), "Pendentes");
  // Two of the five remain: the one due today, then the one due in six days. The late sample is
  // hidden by the filter yet still reported in the count line, where "Pendentes: 2" includes the
  // one due today.
  ASSERT_EQ(t->modelo()->rowCount(), 2);
  EXPECT_EQ(t->modelo()->itens()[0].id, de_hoje);
  EXPECT_EQ(t->modelo()->itens()[1].id, futura);
  EXPECT_EQ(t->label_contagem()->text(),
            "2 registro(s) exibido(s)  ·  Hoje: 1  ·  Atrasadas: 1  ·  Pendentes: 2");

  // Changing the filter reloads the table by itself; no explicit load is needed.
  t->combo_filtro()->setCurrentText("Todos");
  ASSERT_EQ(t->modelo()->rowCount(), 5);
  struct Linha {
    long long id;
    const char* status;
    const char* cor;
  };
  for (const Linha l :
       {Linha{atrasada, "ATRASADO", COR_VERMELHO}, Linha{de_hoje, "HOJE", COR_AMARELO},
        Linha{futura, "PENDENTE", COR_TEXTO}, Linha{feita, "REALIZADO", COR_VERDE},
        Linha{cancelada, "CANCELADO", COR_TEXTO_SECUNDARIO}}) {
    // Rows are looked up by id because their position depends on filter and order. A negative
    // result means the sample is not in the table.
    const int r = t->modelo()->linha_de(l.id);
    ASSERT_GE(r, 0);
    // Samples columns 0, 5 and 10 of the twelve, enough to show that the colour and centring apply
    // beyond the status cell.
    for (int c = 0; c < ModeloAgenda::COLUNAS; c += 5) {
      const QModelIndex i = t->modelo()->index(r, c);
      EXPECT_EQ(i.data(Qt::ForegroundRole).value<QBrush>().color().name(), cor(l.cor)) << l.status;
      EXPECT_EQ(i.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    EXPECT_EQ(t->modelo()->index(r, 0).data().toString(), l.status);
  }
  // Collects the display text of a whole row and finds the row again on each call, so it stays
  // right after a reload.
  auto celulas = [&](long long id) {
    QStringList s;
    for (int c = 0; c < ModeloAgenda::COLUNAS; ++c)
      s << t->modelo()->index(t->modelo()->linha_de(id), c).data().toString();
    return s;
  };
  // Unfilled fields show as "-". The age is worked out from the two dates, 28 days here, and the
  // strength "35,5" gets two decimals.
  EXPECT_EQ(celulas(de_hoje),
            QStringList({"HOJE", "LOCAL", "HOJ", "CP 10x20", "-", "-", "-", "-",
                         data(hoje().addDays(-28)), data(hoje()), "28 d", "35,50"}));
  EXPECT_EQ(celulas(atrasada)[4], "Construtora Alfa");
  EXPECT_EQ(celulas(atrasada)[11], "-");

  // The search narrows the list on every key release.
  digitar(t->campo_busca(), "fut");
  ASSERT_EQ(t->modelo()->rowCount(), 1);
  EXPECT_EQ(t->modelo()->itens()[0].id, futura);
  EXPECT_TRUE(t->label_contagem()->text().startsWith("1 registro(s) exibido(s)"));
}

// A late cylinder on the last day of its age tolerance stands out; its neighbours do not.
TEST_F(Agenda, UltimoDiaDaToleranciaMarcado) {
  auto programar_tipo = [&](const QString& tipo, const QString& numero, int moldagem,
                            int prevista) {
    aa::EntradaAmostra e;
    e.tipo_amostra = tipo;
    e.numero_amostra = numero;
    e.cliente = "Construtora Alfa";
    e.data_moldagem = data(hoje().addDays(moldagem));
    e.data_prevista = data(hoje().addDays(prevista));
    return aa::salvar_amostra(e);
  };
  // Age 28 and due yesterday, so today is the last day of tolerance. The next samples each change
  // one thing: a day later, a block instead of a cylinder, an age of 21 days, and one due today.
  const long long ultimo = programar_tipo("CP 10x20", "CP-28", -29, -1);
  const long long fechada = programar_tipo("CP 10x20", "CP-28B", -30, -2);
  const long long bloco = programar_tipo("Bloco 14", "BL-28", -29, -1);
  const long long sem_tolerancia = programar_tipo("CP 10x20", "CP-21", -22, -1);
  const long long de_hoje = programar_tipo("CP 15x30", "CP-07", -7, 0);
  // Eight more samples of age 28, due between 21 and 28 days from now. None is late, so they fill
  // the table without changing the late count.
  for (int i = 0; i < 8; ++i)
    programar_tipo("CP 10x20", QStringLiteral("CP-F%1").arg(i), -i, 28 - i);

  auto t = tela();
  t->combo_filtro()->setCurrentText("Todos");
  struct Linha {
    long long id;
    const char* status;
    const char* cor;
  };
  for (const Linha l :
       {Linha{ultimo, "ÚLTIMO DIA", COR_LARANJA}, Linha{fechada, "ATRASADO", COR_VERMELHO},
        Linha{bloco, "ATRASADO", COR_VERMELHO}, Linha{sem_tolerancia, "ATRASADO", COR_VERMELHO},
        Linha{de_hoje, "HOJE", COR_AMARELO}}) {
    const int r = t->modelo()->linha_de(l.id);
    ASSERT_GE(r, 0);
    EXPECT_EQ(t->modelo()->index(r, 0).data().toString(), QString::fromUtf8(l.status)) << l.id;
    for (int c = 0; c < ModeloAgenda::COLUNAS; c += 4)
      EXPECT_EQ(t->modelo()->index(r, c).data(Qt::ForegroundRole).value<QBrush>().color().name(),
                cor(l.cor))
          << l.status;
  }
  const int r = t->modelo()->linha_de(ultimo);
  // The tooltip keeps the real status, ATRASADO, and gives the end of the tolerance; "ÚLTIMO DIA"
  // is a display label over it.
  EXPECT_EQ(t->modelo()->index(r, 3).data(Qt::ToolTipRole).toString(),
            "ATRASADO · tolerância da NBR 5739 para 28 dias até " + data(hoje()) + " 23:59");
  // An invalid variant, not an empty string: a sample outside the rule has no tooltip.
  EXPECT_FALSE(
      t->modelo()->index(t->modelo()->linha_de(fechada), 0).data(Qt::ToolTipRole).isValid());
  // Still a late sample for the filters and the count.
  t->combo_filtro()->setCurrentText("Atrasados");
  EXPECT_GE(t->modelo()->linha_de(ultimo), 0);
  // The four are ultimo, fechada, bloco and sem_tolerancia. The special label must not take the
  // first one out of the late group.
  EXPECT_TRUE(t->label_contagem()->text().contains("Atrasadas: 4"));

  t->combo_filtro()->setCurrentText("Todos");
  t->selecionar(fechada);
  teste::capturar(t.get(), "tela_agenda_ultimo_dia");
}

TEST_F(Agenda, AcoesPedemUmaAmostraSelecionada) {
  // The table has a row but nothing is selected, so the message comes from the missing selection
  // and not from an empty agenda.
  programar("A", -1, 1);
  int preparos = 0;
  GanchosAgenda g;
  // Counts its calls and reports success. The count must stay at 0, since the screen has to stop
  // before reaching the hook.
  g.preparar_ensaio = [&](long long) { return ++preparos > 0; };
  auto t = tela(g);
  RoteiroDialogos roteiro;
  for (BotaoArredondado* b : {t->botao_detalhes(), t->botao_etiqueta(), t->botao_editar(),
                              t->botao_cancelar_reativar(), t->botao_preparar()})
    b->click();
  ASSERT_EQ(roteiro.pedidos().size(), 5u);
  for (const PedidoDialogo& p : roteiro.pedidos()) {
    EXPECT_EQ(p.titulo, "Agenda de amostras");
    EXPECT_EQ(p.texto, "Selecione uma amostra na agenda.");
  }
  EXPECT_EQ(preparos, 0);
  EXPECT_EQ(t->dialogo(), nullptr);
}

TEST_F(Agenda, AmostraDaCloudNaoSeEditaNemCancelaMasSePrepara) {
  const long long id = programar("NUV-1", -7, 0);
  // Done before the screen is built, so the first load already reads the sample as a cloud one.
  tornar_cloud(id);
  std::optional<long long> preparada;
  GanchosAgenda g;
  // Runs the real check that a preparation goes through, keeps the accepted id and tells the
  // screen whether it went ahead.
  g.preparar_ensaio = [&](long long x) {
    const auto a = amostra_para_preparar(nullptr, x);
    if (a) preparada = a->id;
    return a.has_value();
  };
  auto t = tela(g);
  ASSERT_TRUE(t->selecionar(id));
  EXPECT_EQ(t->modelo()->index(0, 1).data().toString(), "CLOUD");
  RoteiroDialogos roteiro;
  t->botao_editar()->click();
  t->botao_cancelar_reativar()->click();
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.titulos(), QStringList({"Amostra do Korva Cloud", "Amostra do Korva Cloud"}));
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Esta amostra foi cadastrada no portal"));
  EXPECT_TRUE(roteiro.pedidos()[1].texto.startsWith("Cancele ou reative esta programação"));
  // No edit dialog was opened, and the stored status below shows that the cancel button wrote
  // nothing.
  EXPECT_EQ(t->dialogo(), nullptr);
  EXPECT_EQ(aa::buscar_amostra(id)->status, "PENDENTE");

  // A double click is the prepare button.
  const QModelIndex celula = t->modelo()->index(0, 3);
  // Emits the table's own signal instead of building mouse events, so the test covers what the
  // screen connected to it.
  Q_EMIT t->tabela()->doubleClicked(celula);
  EXPECT_EQ(preparada, id);
  // Still the two earlier refusals: preparing a cloud sample shows no message.
  EXPECT_EQ(roteiro.pedidos().size(), 2u);
}

TEST_F(Agenda, CancelarPerguntaEReativarNao) {
  const long long id = programar("CP-9", -3, 3);
  auto t = tela();
  // Needed because a cancelled sample leaves the default "Pendentes" filter, and its row could
  // then not be read or kept selected.
  t->combo_filtro()->setCurrentText("Todos");
  ASSERT_TRUE(t->selecionar(id));
  {
    // Each script lives in its own block, so the answers and the recorded requests of the two
    // attempts don't mix.
    RoteiroDialogos roteiro({0});  // "Não"
    t->botao_cancelar_reativar()->click();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Cancelar programação");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Cancelar a programação da amostra CP-9?");
    EXPECT_EQ(aa::buscar_amostra(id)->status, "PENDENTE");
  }
  {
    RoteiroDialogos roteiro({1});  // "Sim"
    t->botao_cancelar_reativar()->click();
    EXPECT_EQ(aa::buscar_amostra(id)->status, "CANCELADO");
    EXPECT_EQ(t->modelo()->index(t->modelo()->linha_de(id), 0).data().toString(), "CANCELADO");
    // The selection survives the reload; reactivating asks nothing.
    EXPECT_EQ(t->selecionada(), id);
    t->botao_cancelar_reativar()->click();
    // The count is still 1 after the second click, which shows that reactivating opened no
    // question.
    EXPECT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(aa::buscar_amostra(id)->status, "PENDENTE");
  }
}

TEST_F(Agenda, AmostraRealizadaFicaBloqueada) {
  // Moulded 8 days ago and due yesterday, which gives the 7 days in the details below.
  const long long feita = programar("F", -8, -1);
  const long long cancelada = programar("C", -8, 1);
  aa::marcar_realizada(feita, 5);
  aa::cancelar_amostra(cancelada);
  auto t = tela();
  t->combo_filtro()->setCurrentText("Todos");
  ASSERT_TRUE(t->selecionar(feita));
  RoteiroDialogos roteiro;
  t->botao_editar()->click();
  t->botao_cancelar_reativar()->click();
  t->botao_detalhes()->click();
  // Editing and cancelling are refused with slightly different texts, while the details stay
  // available for a finished sample.
  ASSERT_EQ(roteiro.pedidos().size(), 3u);
  EXPECT_EQ(roteiro.pedidos()[0].texto,
            "Amostras já realizadas ficam bloqueadas para preservar a rastreabilidade.");
  EXPECT_EQ(roteiro.pedidos()[1].texto,
            "Amostras realizadas permanecem bloqueadas para preservar a rastreabilidade.");
  EXPECT_EQ(roteiro.pedidos()[2].titulo, "Detalhes da amostra programada");
  // Fields left blank appear as "-", and the link line carries the test number given to
  // marcar_realizada.
  EXPECT_EQ(roteiro.pedidos()[2].texto,
            QStringLiteral("Status: REALIZADO\nAmostra: F\nTipo: CP 10x20\nCliente: -\nObra: -\n"
                           "Lote / Traço: -\nNº da NF: -\nMoldagem / fabricação: %1\n"
                           "Rompimento previsto: %2\nIdade programada: 7 dias\n"
                           "Resistência especificada: -\nVínculo: Ensaio #5\nObservações: -")
                .arg(data(hoje().addDays(-8)), data(hoje().addDays(-1))));
  EXPECT_EQ(t->dialogo(), nullptr);

  // The preparation refuses what is gone, done or cancelled.
  struct Caso {
    long long id;
    const char* texto;
  };
  // Id 9999 matches no sample in this database and plays the deleted one.
  for (const Caso c : {Caso{9999, "A amostra selecionada não está mais disponível."},
                       Caso{feita, "Esta amostra já foi vinculada a um ensaio realizado."},
                       Caso{cancelada, "Reative a programação antes de preparar o ensaio."}}) {
    // A new script for each row, so a count of one refers to this call and not to the three
    // messages recorded above.
    RoteiroDialogos r;
    EXPECT_FALSE(amostra_para_preparar(nullptr, c.id));
    ASSERT_EQ(r.pedidos().size(), 1u);
    EXPECT_EQ(r.pedidos()[0].titulo, "Agenda de amostras");
    EXPECT_EQ(r.pedidos()[0].texto, c.texto);
  }
}

TEST_F(Agenda, EditarPeloDialogoDaTela) {
  const long long id = programar("ED-1", -2, 5);
  int resumos = 0;
  GanchosAgenda g;
  g.atualizar_resumo_home = [&] { ++resumos; };
  auto t = tela(g);
  ASSERT_TRUE(t->selecionar(id));
  t->botao_editar()->click();
  // The click returns with the dialog open, so the test can go on to type in it. The screen hands
  // out the pointer while editing is under way.
  ASSERT_NE(t->dialogo(), nullptr);
  EXPECT_TRUE(t->dialogo()->edicao());
  redigitar(t->dialogo()->campo_cliente(), "Obra Norte");
  RoteiroDialogos roteiro;
  // A successful save writes the sample, shows the message and makes the screen reload, which is
  // why the model below already has the new client.
  ASSERT_TRUE(t->dialogo()->salvar());
  EXPECT_EQ(roteiro.titulos(), QStringList({"Amostras programadas"}));
  EXPECT_EQ(roteiro.pedidos()[0].texto,
            QStringLiteral("Amostra #%1 atualizada com sucesso.").arg(id));
  EXPECT_EQ(aa::buscar_amostra(id)->cliente, "Obra Norte");
  EXPECT_EQ(t->modelo()->index(t->modelo()->linha_de(id), 4).data().toString(), "Obra Norte");
  EXPECT_EQ(resumos, 2);  // the first load and the one after the save
}

TEST_F(Agenda, FalhaAoLerMostraOErroEDeixaATabelaVazia) {
  programar("X", -1, 1);
  auto t = tela();
  ASSERT_EQ(t->modelo()->rowCount(), 1);
  // A folder where the file should be: nothing can be opened.
  banco::definir_caminho_banco(pasta_.path());
  RoteiroDialogos roteiro;
  // The same screen loads again after a good first load. The old row must go, or the operator
  // would see data that no longer matches the database.
  t->carregar_agenda_amostras();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Agenda de amostras");
  EXPECT_TRUE(
      roteiro.pedidos()[0].texto.startsWith("Não foi possível carregar a agenda.\n\nErro: "));
  EXPECT_EQ(t->modelo()->rowCount(), 0);
}

TEST_F(Agenda, RotulosESincronizacaoAusentesAvisam) {
  const long long id = programar("E", -1, 1);
  auto t = tela();
  ASSERT_TRUE(t->selecionar(id));
  RoteiroDialogos roteiro;
  // With neither hook set, both buttons give an information message instead of doing nothing.
  t->botao_etiqueta()->click();
  t->botao_sincronizar()->click();
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Informacao);
  EXPECT_EQ(roteiro.pedidos()[1].tipo, TipoDialogo::Informacao);

  // A label hook that fails shows its error.
  GanchosAgenda g;
  // The screen has to catch the exception and put its what() text after "Erro: "; one escaping
  // from a button click would end the test program.
  g.gerar_etiqueta = [](const aa::ItemAgenda&) { throw std::runtime_error("sem impressora"); };
  auto t2 = tela(g);
  ASSERT_TRUE(t2->selecionar(id));
  RoteiroDialogos r2;
  t2->botao_etiqueta()->click();
  ASSERT_EQ(r2.pedidos().size(), 1u);
  EXPECT_EQ(r2.pedidos()[0].titulo, "Etiqueta");
  EXPECT_EQ(r2.pedidos()[0].texto, "Não foi possível gerar a etiqueta.\n\nErro: sem impressora");
}

// Checks both sides of the two limits, 699/700 and 979/980. The prepare button moves from the
// first row across two columns, to a row of its own, to the seventh column of a single row.
TEST_F(Agenda, ArranjoPelaLargura) {
  auto t = tela();
  struct Caso {
    int largura;
    const char* modo;
    int linha, coluna, colunas;  // where the prepare button is
  };
  for (const Caso c : {Caso{699, "estreito", 0, 0, 2}, Caso{700, "medio", 2, 0, 1},
                       Caso{979, "medio", 2, 0, 1}, Caso{980, "largo", 0, 6, 1}}) {
    t->aplicar_layout(c.largura);
    EXPECT_EQ(t->modo_layout(), c.modo) << c.largura;
    // When the button is not in the grid, getItemPosition leaves these values alone, so the -1
    // makes the checks fail.
    int linha = -1, coluna = -1, linhas = 0, colunas = 0;
    t->grade_acoes()->getItemPosition(t->grade_acoes()->indexOf(t->botao_preparar()), &linha,
                                      &coluna, &linhas, &colunas);
    EXPECT_EQ(linha, c.linha) << c.largura;
    EXPECT_EQ(coluna, c.coluna) << c.largura;
    EXPECT_EQ(colunas, c.colunas) << c.largura;
  }
  for (int i = 0; i < 12; ++i)
    programar(QStringLiteral("CP-%1").arg(i), -i - 1, i % 4, "30", "Cliente");
  t->combo_filtro()->setCurrentText("Todos");
  for (const QSize tamanho : {QSize(640, 440), QSize(699, 600), QSize(700, 600), QSize(979, 700),
                              QSize(980, 700), QSize(1366, 768)}) {
    mostrar_com_largura(t.get(), tamanho.width(), tamanho.height());
    // Compares the full size, as mostrar_com_largura checks the width alone. A minimum size larger
    // than the window would show up here.
    EXPECT_EQ(t->size(), tamanho) << "the screen must fit " << tamanho.width() << " x "
                                  << tamanho.height();
  }
  // Back from the wide arrangement to the smallest window.
  mostrar_com_largura(t.get(), 640, 440);
  // The wide arrangement must not leave behind a minimum width that keeps the window from
  // shrinking again.
  EXPECT_EQ(t->size(), QSize(640, 440));
  t->selecionar(t->modelo()->itens()[1].id);
  teste::capturar(t.get(), "tela_agenda");
}

// ---- the new-test form ----

TEST_F(Agenda, FormularioPreenchidoPelaAmostra) {
  aa::EntradaAmostra e;
  e.tipo_amostra = "Bloco 14";
  e.numero_amostra = "BL-7";
  e.cliente = "Construtora Alfa";
  e.obra = "Torre B";
  e.lote_traco = "L-3";
  e.numero_nf = "NF 55";
  // Moulded 35 days ago and due 7 days ago: late, but still allowed to be prepared.
  e.data_moldagem = data(hoje().addDays(-35));
  e.data_prevista = data(hoje().addDays(-7));
  e.resistencia_especificada = "4";
  e.observacoes = "Paletes 2 e 3";
  const long long id = aa::salvar_amostra(e);

  TelaNovoEnsaio form(nullptr, Navegacao{}, GanchosNovoEnsaio{});
  form.resize(1200, 700);
  form.limpar_formulario_novo_ensaio();
  // Puts the form at its end before the fill, which has to bring it back to the top, as the last
  // check on the scroll bar expects.
  form.rolagem()->verticalScrollBar()->setValue(form.rolagem()->verticalScrollBar()->maximum());
  const auto a = amostra_para_preparar(nullptr, id);
  ASSERT_TRUE(a);
  form.preencher_de_amostra(*a);
  EXPECT_EQ(form.categoria_atual(), "Bloco");
  EXPECT_EQ(form.tipo_selecionado(), "Bloco 14");
  EXPECT_EQ(form.campo_numero()->text(), "BL-7");
  EXPECT_EQ(form.campo_cliente()->text(), "Construtora Alfa");
  EXPECT_EQ(form.campo_obra()->text(), "Torre B");
  EXPECT_EQ(form.campo_lote()->text(), "L-3");
  EXPECT_EQ(form.campo_numero_nf()->text(), "NF 55");
  EXPECT_EQ(form.campo_moldagem()->text(), data(hoje().addDays(-35)));
  // The break date is today, when the test is made, and not the planned date of a week ago; that
  // one appears in the banner.
  EXPECT_EQ(form.campo_rompimento()->text(), data(hoje()));
  EXPECT_EQ(form.campo_resistencia()->text(), "4,00");
  EXPECT_EQ(form.campo_observacoes()->text(), "Paletes 2 e 3");
  EXPECT_EQ(form.label_banner()->text(),
            QStringLiteral("AGENDA #%1 · programada para %2 · o resultado será vinculado "
                           "automaticamente ao salvar o ensaio.")
                .arg(id)
                .arg(data(hoje().addDays(-7))));
  // The form is not shown in this test, so isVisible() would be false in any case; isHidden()
  // tells whether the label itself was hidden.
  EXPECT_FALSE(form.label_banner()->isHidden());
  EXPECT_EQ(cor_texto(form.label_banner()), cor(COR_AMARELO));
  EXPECT_EQ(form.rolagem()->verticalScrollBar()->value(), 0);

  // Without a strength the field stays empty.
  e.numero_amostra = "BL-8";
  e.resistencia_especificada.clear();
  form.limpar_formulario_novo_ensaio();
  // Reuses the same entry with a new number, since the store refuses a second sample with equal
  // identification and dates.
  form.preencher_de_amostra(*aa::buscar_amostra(aa::salvar_amostra(e)));
  EXPECT_EQ(form.campo_resistencia()->text(), "");
}

// The mode is chosen after the preparation: the schedule's strength stays (a form the operator
// fills empties it on that choice), and a block sample continues with it.
TEST_F(Agenda, EscolherOModoGuardaAResistenciaDaAmostra) {
  struct Caso {
    const char* tipo;
    const char* resistencia;
    std::vector<QString> modos;  // chosen in this order
    QString campo;               // the field after the last choice
  };
  const Caso casos[] = {
      {"CP 10x20", "30", {MODO_RAPIDO}, "30,00"},
      {"CP 15x30", "25,5", {MODO_AVANCADO, MODO_RAPIDO}, "25,50"},
      {"Bloco 14", "4", {MODO_RAPIDO}, "4,00"},
      {"Bloco 9", "6,5", {MODO_AVANCADO}, "6,50"},
      // The advanced paving block shows its profile's minimum; back in quick mode the order
      // returns.
      {"Piso intertravado", "42", {MODO_AVANCADO}, "35,0"},
      {"Piso intertravado", "42", {MODO_AVANCADO, MODO_RAPIDO}, "42,00"},
      {"Piso intertravado", "", {MODO_RAPIDO}, ""},
  };
  // One form serves all the rows, so anything kept from the previous sample or mode would show in
  // the next one.
  TelaNovoEnsaio form(nullptr, Navegacao{}, GanchosNovoEnsaio{});
  int numero = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.resistencia);
    aa::EntradaAmostra e;
    e.tipo_amostra = c.tipo;
    // A fresh number for each row keeps the repeated "Piso intertravado" samples, which share
    // their dates, clear of the duplicate rule.
    e.numero_amostra = QStringLiteral("S-%1").arg(++numero);
    e.data_moldagem = data(hoje().addDays(-28));
    e.data_prevista = data(hoje());
    e.resistencia_especificada = c.resistencia;
    const long long id = aa::salvar_amostra(e);
    // As the main window prepares it: the link first, then the cleared form, then the sample.
    form.definir_amostra_programada_id(id);
    form.limpar_formulario_novo_ensaio();
    form.preencher_de_amostra(*aa::buscar_amostra(id));
    for (const QString& m : c.modos)
      (m == MODO_AVANCADO ? form.botao_modo_avancado() : form.botao_modo_rapido())->click();
    EXPECT_EQ(form.campo_resistencia()->text(), c.campo);
  }

  // A block in quick mode is not refused for a missing strength: the record carries the order.
  QStringList avisos;
  std::optional<DadosEnsaio> dados;
  // Collects the titles of the form's warnings in place of message boxes, so that a refusal can be
  // reported when the check below fails.
  form.definir_apresentador_aviso([&](const QString& t, const QString&) { avisos << t; });
  aa::EntradaAmostra e;
  e.tipo_amostra = "Bloco 19";
  e.numero_amostra = "BL-9";
  e.data_moldagem = data(hoje().addDays(-28));
  e.data_prevista = data(hoje());
  e.resistencia_especificada = "8";
  const long long id = aa::salvar_amostra(e);
  form.definir_amostra_programada_id(id);
  form.limpar_formulario_novo_ensaio();
  form.preencher_de_amostra(*aa::buscar_amostra(id));
  form.botao_modo_rapido()->click();
  // Gives an empty result when the form refuses to go on. It must hold the record here, with the
  // strength and the sample's id carried into it.
  dados = form.continuar_para_ensaio();
  EXPECT_TRUE(avisos.isEmpty()) << qPrintable(avisos.join("\n"));
  ASSERT_TRUE(dados);
  EXPECT_EQ(dados->resistencia_especificada, 8.0);
  EXPECT_EQ(dados->amostra_programada_id, id);

  // Once the link is gone the form is the operator's again: choosing a mode empties the field.
  form.definir_amostra_programada_id(std::nullopt);
  // The form was in quick mode, so this click is a real change of mode; without the link, that
  // change clears the strength of 8 left by the sample.
  form.botao_modo_avancado()->click();
  EXPECT_EQ(form.campo_resistencia()->text(), "");
}

}  // namespace
}  // namespace korva
