// The sample schedule on a real database file: what a save accepts and how it normalises, the
// duplicate rule with SQLite's ASCII-only case folding, the display status against the injected
// clock, listing order, filters, search and summary, the state changes and their refusals, and
// a table of an earlier version gaining the new columns.
#include <gtest/gtest.h>

#include <functional>

#include "banco_teste.h"
#include "storage/agenda_amostras.h"

namespace korva::agenda_amostras {
namespace {

// The fixture's clock is set to this day, and `entrada` uses the same day as its default planned
// date, so a default sample reads as due today. The literal dates in the cases are chosen around
// it: 09/03 is late and 11/03 is still pending. Moving this constant alone would break those
// expectations.
const QDate HOJE(2026, 3, 10);

// Gives an entry that passes validation, so a test changes just the field it is about. Invoice,
// strength and remarks are left unset. The default dates are 28 days apart. Two entries with the
// same number and the default dates are duplicates of each other, which is why tests that save
// several samples vary the number or the dates.
EntradaAmostra entrada(const QString& numero, const QString& moldagem = "10/02/2026",
                       const QString& prevista = "10/03/2026") {
  EntradaAmostra e;
  e.tipo_amostra = "CP 10x20";
  e.numero_amostra = numero;
  e.cliente = "Construtora Alfa";
  e.obra = "Residencial Sul";
  e.lote_traco = "L1";
  e.data_moldagem = moldagem;
  e.data_prevista = prevista;
  return e;
}

// Turns the outcome of an operation into text that can be compared: the error's message, or
// "(aceito)" when nothing was thrown. Only `AgendaErro` is caught, so an exception outside that
// type escapes and fails the test instead of passing for a refusal. What `f` returns is dropped.
QString mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const AgendaErro& e) {
    return e.mensagem();
  }
  return QStringLiteral("(aceito)");
}

// Keeps the order of the listing, so comparing the result checks the sorting as well as which
// samples are present.
std::vector<long long> ids(const std::vector<ItemAgenda>& itens) {
  std::vector<long long> r;
  for (const auto& i : itens) r.push_back(i.id);
  return r;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own database
// file. `banco_` is constructed before `SetUp` and destroyed after `TearDown`. Both the database
// path and the clock are set through free functions and outlive the object, so they have to be
// reset or they would leak into the next test.
class Agenda : public ::testing::Test {
 protected:
  teste::BancoTemporario banco_;
  void SetUp() override { relogio_em(HOJE, QTime(14, 0, 0)); }
  void TearDown() override { definir_relogio({}); }

  // The lambda copies the date and time because it is called long after the arguments are gone.
  // Calling this again replaces the clock, which lets a test move time forward between two
  // operations.
  static void relogio_em(const QDate& d, const QTime& t) {
    definir_relogio([d, t] { return QDateTime(d, t); });
  }
  long long contar() { return banco_.contar("SELECT COUNT(*) FROM amostras_programadas"); }
  // Reads one column as stored, without the conversions `buscar_amostra` makes, so ISO dates and
  // the difference between null and empty text can be seen. The column name is joined into the SQL
  // because a name can't be a bound parameter; the callers pass literals. Null comes back as the
  // text "NULL", and a missing row is reported as a failure.
  QString coluna(long long id, const char* nome) {
    sql::Conexao c = banco::conectar();
    auto sel =
        c.preparar(std::string("SELECT ") + nome + " FROM amostras_programadas WHERE id = ?1");
    sel.vincular(1, id);
    EXPECT_TRUE(sel.passo());
    return sel.nulo(0) ? QStringLiteral("NULL") : sel.texto(0);
  }
};

// Needs neither database nor clock, hence no fixture. The cases fix the accepted form: three parts
// split by slashes, day and month of one or two digits, a year of exactly four, blanks allowed
// around the text but not inside it, and a date that exists. 29/02 passes for 2028, a leap year,
// and is refused for 2027.
TEST(AgendaDatas, LeituraDeDataDigitada) {
  struct Caso {
    const char* texto;
    QDate esperada;  // invalid: refused
  } casos[] = {
      {"1/3/2026", QDate(2026, 3, 1)},
      {" 01/03/2026 ", QDate(2026, 3, 1)},
      {"29/02/2028", QDate(2028, 2, 29)},
      {"31/02/2026", {}},
      {"29/02/2027", {}},
      {"10/03/26", {}},
      {"10/03/02026", {}},
      {"010/03/2026", {}},
      {"2026-03-10", {}},
      {"10-03-2026", {}},
      {"10/03/2026/1", {}},
      {"1 0/03/2026", {}},
      {"+1/03/2026", {}},
      {"00/03/2026", {}},
      {"10/13/2026", {}},
      {"１0/03/2026", {}},  // a full-width digit
  };
  for (const auto& c : casos) {
    const QString t = QString::fromUtf8(c.texto);
    if (c.esperada.isValid()) {
      EXPECT_EQ(ler_data(t), c.esperada) << c.texto;
    } else {
      // The message quotes the text trimmed but otherwise as typed, so the user recognises the
      // entry that was refused.
      EXPECT_EQ(mensagem([&] { ler_data(t); }),
                QStringLiteral("Data inválida: %1. Use DD/MM/AAAA.").arg(t.trimmed()))
          << c.texto;
    }
  }
  // Blank and null text get a message of their own, which keeps the user from seeing an "invalid
  // date" with nothing quoted in it.
  EXPECT_EQ(mensagem([] { ler_data("  "); }), "Informe a data.");
  EXPECT_EQ(mensagem([] { ler_data(QString()); }), "Informe a data.");
}

// Several cases break more than one field at once, so the message shows which check ran first.
// Together they fix the order: type, number, moulding date, planned date, the two dates against
// each other, then strength. The strength is parsed before its sign is checked: "-0,5" is a
// readable number and so gets the negative message, not the invalid one.
TEST_F(Agenda, ValidacaoNaOrdemEComAMensagemDoPrimeiroErro) {
  struct Caso {
    std::function<void(EntradaAmostra&)> mudar;
    QString esperada;
  } casos[] = {
      // Everything wrong: the type comes first.
      {[](EntradaAmostra& e) {
         e.tipo_amostra = " ";
         e.numero_amostra = "";
         e.data_moldagem = "x";
         e.resistencia_especificada = "abc";
       },
       "Selecione o tipo de amostra."},
      {[](EntradaAmostra& e) {
         e.numero_amostra = "  ";
         e.data_moldagem = "";
       },
       "Informe o número / identificação da amostra."},
      {[](EntradaAmostra& e) {
         // The two bad dates would give different messages, so "Informe a data." proves the
         // moulding date is read first. The next case swaps the kinds of error, a bad moulding
         // date and a blank planned one, and shows that the order goes by field and not by kind of
         // error.
         e.data_moldagem = "";
         e.data_prevista = "x";
       },
       "Informe a data."},
      {[](EntradaAmostra& e) {
         e.data_moldagem = "31/02/2026";
         e.data_prevista = "";
       },
       "Data inválida: 31/02/2026. Use DD/MM/AAAA."},
      {[](EntradaAmostra& e) { e.data_prevista = " "; }, "Informe a data."},
      {[](EntradaAmostra& e) { e.data_prevista = "10/03/26"; },
       "Data inválida: 10/03/26. Use DD/MM/AAAA."},
      {[](EntradaAmostra& e) {
         // One day before the moulding is the nearest date that must be refused; the same day is
         // accepted, as `SalvarNormalizaEGuardaDatasIso` checks. The unreadable strength is there
         // to show that the date order is checked first.
         e.data_moldagem = "10/03/2026";
         e.data_prevista = "09/03/2026";
         e.resistencia_especificada = "abc";
       },
       "A data prevista para o rompimento não pode ser anterior à moldagem / fabricação."},
      {[](EntradaAmostra& e) { e.resistencia_especificada = "abc"; },
       "Resistência especificada inválida."},
      {[](EntradaAmostra& e) { e.resistencia_especificada = "35,5 MPa"; },
       "Resistência especificada inválida."},
      {[](EntradaAmostra& e) { e.resistencia_especificada = "1,2,3"; },
       "Resistência especificada inválida."},
      {[](EntradaAmostra& e) { e.resistencia_especificada = "-1"; },
       "A resistência especificada não pode ser negativa."},
      {[](EntradaAmostra& e) { e.resistencia_especificada = "-0,5"; },
       "A resistência especificada não pode ser negativa."},
  };
  for (const auto& c : casos) {
    // Built anew for each case, so a change made by one case can't cause the message expected by
    // another.
    EntradaAmostra e = entrada("CP-01");
    c.mudar(e);
    EXPECT_EQ(mensagem([&] { salvar_amostra(e); }), c.esperada);
  }
  // Counted once after all cases, so a row written by any refusal would show here. Nothing else in
  // this test creates the table, so the count also relies on a refused save leaving it in place.
  EXPECT_EQ(contar(), 0);
}

TEST_F(Agenda, SalvarNormalizaEGuardaDatasIso) {
  // Both dates are the same day, the smallest distance allowed, which gives a programmed age of 0.
  // The single-digit day and month must come back padded as 01/03/2026.
  EntradaAmostra e = entrada("  CP-01 ", "1/3/2026", " 1/3/2026");
  e.tipo_amostra = " CP 10x20 ";
  e.cliente = "  Construtora Alfa\t";
  e.obra = QString();  // absent: stored empty
  e.resistencia_especificada = " 35,5 ";
  e.numero_nf = QString(100, QLatin1Char('9'));
  e.observacoes = " chegou úmido ";
  const long long id = salvar_amostra(e);

  const auto item = buscar_amostra(id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->tipo_amostra, "CP 10x20");
  EXPECT_EQ(item->numero_amostra, "CP-01");
  EXPECT_EQ(item->cliente, "Construtora Alfa");
  EXPECT_EQ(item->observacoes, "chegou úmido");
  EXPECT_EQ(item->numero_nf, QString(80, QLatin1Char('9')));
  EXPECT_EQ(item->resistencia_especificada, 35.5);
  EXPECT_EQ(item->data_moldagem, "01/03/2026");
  EXPECT_EQ(item->data_prevista, "01/03/2026");
  EXPECT_EQ(item->idade_programada, 0);  // same day is allowed
  EXPECT_EQ(item->status, "PENDENTE");
  EXPECT_EQ(item->origem, "LOCAL");
  EXPECT_EQ(item->criado_em, "2026-03-10T14:00:00");
  // Equal because creating a sample stamps both fields and the clock stands still at 14:00:00.
  EXPECT_EQ(item->atualizado_em, item->criado_em);
  EXPECT_TRUE(item->realizado_em.isNull());
  EXPECT_FALSE(item->ensaio_id);
  // The columns hold ISO text while the item gives DD/MM/AAAA. ISO text sorts in date order, which
  // the displayed form does not: "09/04/2026" would sort before "10/03/2026".
  EXPECT_EQ(coluna(id, "data_moldagem"), "2026-03-01");
  EXPECT_EQ(coluna(id, "data_prevista"), "2026-03-01");
  EXPECT_EQ(coluna(id, "obra"), "");

  // The strength left blank is null; the cloud's invoice field stands in for a blank one.
  struct Caso {
    QString resistencia, nf, invoice;
    QString guardada, nf_guardada;
  } casos[] = {{"", " ", "NF 77 ", "NULL", "NF 77"},
               {"0", "NF 1", "NF 2", "0.0", "NF 1"},
               {"12.5", "", "", "12.5", ""}};
  int n = 2;
  // A strength of "0" is a value and is stored as 0.0; only a blank one becomes null. The invoice
  // field is used only when `numero_nf` is blank after trimming: " " with "NF 77 " stores "NF 77",
  // while "NF 1" wins over "NF 2". With both blank the column holds empty text, not null.
  for (const auto& c : casos) {
    EntradaAmostra outra = entrada(QStringLiteral("CP-%1").arg(n++));
    outra.resistencia_especificada = c.resistencia;
    outra.numero_nf = c.nf;
    outra.invoice_number = c.invoice;
    const long long i = salvar_amostra(outra);
    EXPECT_EQ(coluna(i, "resistencia_especificada"), c.guardada) << c.resistencia.toStdString();
    EXPECT_EQ(coluna(i, "numero_nf"), c.nf_guardada);
  }
}

TEST_F(Agenda, NumeroNfCortadoSemPartirUmCaractere) {
  EntradaAmostra e = entrada("CP-01");
  // 79 letters and an emoji (two UTF-16 units): 80 characters kept whole.
  e.numero_nf = QString(79, QLatin1Char('A')) + QString::fromUtf8("😀") + "resto";
  const long long id = salvar_amostra(e);
  // The expected text is 81 UTF-16 units long. A cut at 80 units would fall between the two halves
  // of the emoji and leave a lone surrogate, so the limit has to be counted in whole code points.
  EXPECT_EQ(buscar_amostra(id)->numero_nf, QString(79, QLatin1Char('A')) + QString::fromUtf8("😀"));
}

// The steps build on each other: rows accepted early stay in the table and take part in the later
// comparisons, so reordering them changes what is being tested.
TEST_F(Agenda, RegraDeDuplicidade) {
  const QString msg = "Já existe uma amostra programada com a mesma identificação, grupo e datas.";
  const long long primeira = salvar_amostra(entrada("CP-01"));

  // Differs from the stored sample only by ASCII case, outer blanks and the fields that don't
  // count, so it must be refused as the same sample.
  EntradaAmostra mesma = entrada("cp-01 ");
  mesma.cliente = " construtora ALFA";
  mesma.lote_traco = "l1";
  mesma.numero_nf = "outra NF";  // invoice, strength and remarks do not count
  mesma.resistencia_especificada = "40";
  mesma.observacoes = "outra";
  EXPECT_EQ(mensagem([&] { salvar_amostra(mesma); }), msg);

  // Other dates, or another group, are other samples.
  EXPECT_EQ(mensagem([&] { salvar_amostra(entrada("CP-01", "10/02/2026", "11/03/2026")); }),
            "(aceito)");
  EXPECT_EQ(mensagem([&] { salvar_amostra(entrada("CP-01", "11/02/2026", "10/03/2026")); }),
            "(aceito)");
  EntradaAmostra outro_lote = entrada("CP-01");
  outro_lote.lote_traco = "L2";
  EXPECT_EQ(mensagem([&] { salvar_amostra(outro_lote); }), "(aceito)");

  // An edit that keeps its own identity is no duplicate of itself.
  EXPECT_EQ(mensagem([&] { salvar_amostra(mesma, primeira); }), "(aceito)");

  // Once the first is cancelled, the same sample can be scheduled again.
  cancelar_amostra(primeira);
  // A cancelled row no longer takes part in the comparison, though it stays in the table. This
  // save inserts a new row; it is not the cancelled one brought back.
  EXPECT_EQ(mensagem([&] { salvar_amostra(mesma); }), "(aceito)");
  // ... and the new one now blocks a third.
  EXPECT_EQ(mensagem([&] { salvar_amostra(entrada("CP-01")); }), msg);

  // Only ASCII letters are folded: accented letters must match exactly.
  EntradaAmostra agua = entrada("CP-09");
  agua.obra = "OBRA ÁGUA";
  salvar_amostra(agua);
  // Folding only ASCII leaves "Á" and "á" different, so this is accepted and both rows now exist.
  // The next spelling, "obra Água", differs from the first row in ASCII letters alone and is
  // refused because of it.
  agua.obra = "obra água";
  EXPECT_EQ(mensagem([&] { salvar_amostra(agua); }), "(aceito)");
  agua.obra = "obra Água";
  EXPECT_EQ(mensagem([&] { salvar_amostra(agua); }), msg);
}

TEST_F(Agenda, DuplicidadeLeNuloComoVazioEAparaOGravado) {
  // A row written by another program: null client and works, blanks around the number.
  criar_tabela();
  // Plain SQL gets past the normalisation done by a save, which is the only way to have nulls and
  // padded text here. `BancoTemporario` doesn't create this table, so `criar_tabela` has to run
  // first. The match with "cp-07" works only if the stored side is trimmed and folded too, and
  // null reads as empty.
  banco_.executar(
      "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, lote_traco, "
      "data_moldagem, data_prevista, criado_em, atualizado_em) VALUES ('CP 10x20', ' CP-07 ', "
      "NULL, NULL, 'L1', '2026-02-10', '2026-03-10', '2026-02-10T08:00:00', "
      "'2026-02-10T08:00:00')");
  EntradaAmostra e = entrada("cp-07");
  e.cliente = "";
  e.obra = " ";
  EXPECT_EQ(mensagem([&] { salvar_amostra(e); }),
            "Já existe uma amostra programada com a mesma identificação, grupo e datas.");
}

TEST_F(Agenda, StatusDeExibicaoNaViradaDoDia) {
  // The three rows are planned for the day before, the day of and the day after HOJE, and they are
  // never written again. Only the clock moves, so the changing answers show that the display
  // status is worked out on reading. One second after 23:59:59, today's sample becomes late and
  // tomorrow's becomes due.
  const long long ontem = salvar_amostra(entrada("A", "01/03/2026", "09/03/2026"));
  const long long hoje = salvar_amostra(entrada("B", "01/03/2026", "10/03/2026"));
  const long long amanha = salvar_amostra(entrada("C", "01/03/2026", "11/03/2026"));
  struct Caso {
    QDateTime quando;
    const char* ontem;
    const char* hoje;
    const char* amanha;
  } casos[] = {
      {QDateTime(HOJE, QTime(0, 0, 0)), "ATRASADO", "HOJE", "PENDENTE"},
      {QDateTime(HOJE, QTime(23, 59, 59)), "ATRASADO", "HOJE", "PENDENTE"},
      {QDateTime(HOJE.addDays(1), QTime(0, 0, 0)), "ATRASADO", "ATRASADO", "HOJE"},
  };
  for (const auto& c : casos) {
    definir_relogio([q = c.quando] { return q; });
    const std::string quando = c.quando.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(buscar_amostra(ontem)->status_exibicao, c.ontem) << quando;
    EXPECT_EQ(buscar_amostra(hoje)->status_exibicao, c.hoje) << quando;
    EXPECT_EQ(buscar_amostra(amanha)->status_exibicao, c.amanha) << quando;
  }

  // The stored done and cancelled states win over the date, in any letter case.
  const QDate d(2026, 3, 1);
  // These calls pass the day directly and need no row. 01/03 is already past and 31/03 still
  // ahead, yet done and cancelled win in both cases. An empty or unknown stored status falls back
  // to the comparison of dates.
  EXPECT_EQ(status_exibicao("realizado", d, HOJE), "REALIZADO");
  EXPECT_EQ(status_exibicao("Cancelado", d.addDays(30), HOJE), "CANCELADO");
  EXPECT_EQ(status_exibicao("", d, HOJE), "ATRASADO");
  EXPECT_EQ(status_exibicao("QUALQUER", HOJE, HOJE), "HOJE");
}

// A schedule with one sample of each display status, plus a later pending one and a late one
// done; the clock stays at HOJE.
class AgendaCheia : public Agenda {
 protected:
  long long atrasada, hoje, futura, proximo_ano, feita, cancelada;
  // The base `SetUp` must run first, because the saves take their time from the clock. Samples are
  // inserted in an order unlike the listing's, so a listing that merely followed the ids would
  // fail. The state changes come last since they need existing rows. No test row is inserted for
  // id 41; the link is just a number here.
  void SetUp() override {
    Agenda::SetUp();
    proximo_ano = salvar_amostra(entrada("P-2027", "01/03/2026", "05/01/2027"));
    feita = salvar_amostra(entrada("F-1", "01/02/2026", "03/03/2026"));
    futura = salvar_amostra(entrada("P-15", "15/02/2026", "15/03/2026"));
    cancelada = salvar_amostra(entrada("X-1", "01/02/2026", "01/03/2026"));
    hoje = salvar_amostra(entrada("H-1", "10/02/2026", "10/03/2026"));
    atrasada = salvar_amostra(entrada("A-1", "15/03/2025", "09/03/2026"));
    marcar_realizada(feita, 41);
    cancelar_amostra(cancelada);
  }
};

// Sorting by date alone would put the cancelled sample of 01/03 and the done one of 03/03 first.
// The state group therefore comes before the date, and the date before the id.
TEST_F(AgendaCheia, OrdemPendentesPorDataDepoisRealizadasDepoisORestante) {
  // A pending sample of next year comes before one done last week; the late one sits among the
  // pending in date order.
  EXPECT_EQ(ids(listar_amostras()),
            (std::vector<long long>{atrasada, hoje, futura, proximo_ano, feita, cancelada}));
  // Same date: by id.
  const long long gemea = salvar_amostra(entrada("H-2", "10/02/2026", "10/03/2026"));
  EXPECT_EQ(ids(listar_amostras("Hoje")), (std::vector<long long>{hoje, gemea}));
}

// Filters go by display status: a late sample is stored as PENDENTE but is left out of
// "Pendentes", while one due today is in it. Letter case and outer blanks are ignored, and an
// empty or unknown filter shows everything.
TEST_F(AgendaCheia, FiltrosEResumo) {
  struct Caso {
    const char* filtro;
    std::vector<long long> esperados;
  } casos[] = {
      {"Todos", {atrasada, hoje, futura, proximo_ano, feita, cancelada}},
      {"", {atrasada, hoje, futura, proximo_ano, feita, cancelada}},
      {"qualquer", {atrasada, hoje, futura, proximo_ano, feita, cancelada}},
      {"Pendentes", {hoje, futura, proximo_ano}},
      {" pendentes ", {hoje, futura, proximo_ano}},
      {"Hoje", {hoje}},
      {"ATRASADOS", {atrasada}},
      {"Realizados", {feita}},
      {"Cancelados", {cancelada}},
  };
  // `hoje` is also counted in `pendentes`, so the parts add up to the total without it: 3 + 1 + 1
  // + 1 = 6.
  const ResumoAgenda esperado{
      .total = 6, .pendentes = 3, .hoje = 1, .atrasados = 1, .realizados = 1, .cancelados = 1};
  for (const auto& c : casos) {
    EXPECT_EQ(ids(listar_amostras(c.filtro)), c.esperados) << c.filtro;
    const ListaAgenda lista = listar_com_resumo(c.filtro);
    EXPECT_EQ(ids(lista.itens), c.esperados) << c.filtro;
    EXPECT_EQ(lista.resumo, esperado) << c.filtro;  // always over the whole schedule
  }
  EXPECT_EQ(resumo(), esperado);
  EXPECT_EQ(listar_com_resumo("Pendentes", "nada disso").resumo, esperado);
}

// The search looks for one piece of text inside the sample's fields joined by blanks, dates in
// displayed form and display status included. A phrase spanning two fields matches only if they
// are neighbours in that order: works then lot is found, client then type is not. With the
// fixture's ids the cancelled sample is found by "4 X-1". Filter and search both have to match,
// and a blank search matches everything.
TEST_F(AgendaCheia, Busca) {
  struct Caso {
    QString filtro, busca;
    std::vector<long long> esperados;
  } casos[] = {
      // Moulded on 15/03/2025 or planned on 15/03/2026.
      {"Todos", "15/03", {atrasada, futura}},
      {"Todos", "hoje", {hoje}},
      {"Todos", " Realizado ", {feita}},
      {"Todos", "p-2027", {proximo_ano}},
      {"Todos", QString::number(cancelada) + " X-1", {cancelada}},  // id and number, joined
      {"Todos", "construtora alfa cp 10X20", {}},                   // not the order of the text
      {"Todos", "residencial sul l1", {atrasada, hoje, futura, proximo_ano, feita, cancelada}},
      {"Pendentes", "15/03", {futura}},
      {"Todos", "  ", {atrasada, hoje, futura, proximo_ano, feita, cancelada}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ids(listar_amostras(c.filtro, c.busca)), c.esperados) << c.busca.toStdString();

  // Folding is Qt's, not only ASCII: "água" finds "ÁGUA".
  EntradaAmostra agua = entrada("CP-20");
  // The duplicate rule takes these two spellings for different works, yet the search finds one by
  // the other. The two foldings are separate and must not be merged.
  agua.obra = "OBRA ÁGUA";
  const long long id = salvar_amostra(agua);
  EXPECT_EQ(ids(listar_amostras("Todos", "obra água")), (std::vector<long long>{id}));
}

TEST_F(AgendaCheia, MudancasDeEstadoERecusas) {
  const QString nao_encontrada = "Amostra programada não encontrada.";
  struct Caso {
    std::function<void()> operacao;
    QString esperada;
  } casos[] = {
      {[&] { cancelar_amostra(feita); }, "Uma amostra já realizada não pode ser cancelada."},
      {[&] { reativar_amostra(feita); }, "Uma amostra já realizada não pode ser reativada."},
      {[&] { marcar_realizada(cancelada, 7); },
       "Amostra cancelada não pode ser vinculada automaticamente."},
      {[&] { salvar_amostra(entrada("F-1", "01/02/2026", "04/03/2026"), feita); },
       "Uma amostra já vinculada a ensaio realizado não pode ser editada."},
      {[&] { cancelar_amostra(999); }, nao_encontrada},
      {[&] { reativar_amostra(999); }, nao_encontrada},
      {[&] { marcar_realizada(999, 1); }, nao_encontrada},
      {[&] { salvar_amostra(entrada("Z-1"), 999); }, nao_encontrada},
  };
  // Taken before the refusals so that the rows can be compared afterwards. The operations cover
  // each state that blocks a change, plus id 999, which no row has.
  const auto antes = listar_amostras();
  for (const auto& c : casos) EXPECT_EQ(mensagem(c.operacao), c.esperada);
  // Nothing was written by the refusals.
  const auto depois = listar_amostras();
  // Stops the test if the lists differ, since the loop below pairs the items by index.
  ASSERT_EQ(ids(depois), ids(antes));
  for (std::size_t i = 0; i < antes.size(); ++i) {
    EXPECT_EQ(depois[i].status, antes[i].status);
    EXPECT_EQ(depois[i].atualizado_em, antes[i].atualizado_em);
    EXPECT_EQ(depois[i].data_prevista, antes[i].data_prevista);
  }
  EXPECT_EQ(contar(), 6);
  // An error thrown here would escape and fail the test; unlinking an unknown id has to return
  // quietly.
  desvincular_ensaio(999);  // no existence check
}

TEST_F(AgendaCheia, EfeitosDasMudancasDeEstado) {
  // The clock moves forward before most steps, so each stamp tells which operation wrote it, and
  // the creation time can be seen to stay at 14:00:00.
  relogio_em(HOJE, QTime(15, 30, 0));
  cancelar_amostra(hoje);
  auto i = buscar_amostra(hoje);
  EXPECT_EQ(i->status, "CANCELADO");
  EXPECT_EQ(i->cancelado_em, "2026-03-10T15:30:00");
  EXPECT_EQ(i->atualizado_em, "2026-03-10T15:30:00");

  // An edited cancelled sample stays cancelled; its data change.
  relogio_em(HOJE, QTime(15, 31, 0));
  salvar_amostra(entrada("H-1b", "10/02/2026", "12/03/2026"), hoje);
  i = buscar_amostra(hoje);
  EXPECT_EQ(i->status, "CANCELADO");
  EXPECT_EQ(i->numero_amostra, "H-1b");
  EXPECT_EQ(i->data_prevista, "12/03/2026");
  // 10/02 to 12/03 is 18 days left in February plus 12 in March: 30. The age follows the edited
  // dates.
  EXPECT_EQ(i->idade_programada, 30);
  EXPECT_EQ(i->atualizado_em, "2026-03-10T15:31:00");
  EXPECT_EQ(i->criado_em, "2026-03-10T14:00:00");

  reativar_amostra(hoje);
  i = buscar_amostra(hoje);
  EXPECT_EQ(i->status, "PENDENTE");
  EXPECT_TRUE(i->cancelado_em.isNull());

  // Marked done twice: linked to the newer test, time renewed.
  relogio_em(HOJE, QTime(16, 0, 0));
  marcar_realizada(hoje, 50);
  relogio_em(HOJE, QTime(16, 5, 0));
  marcar_realizada(hoje, 51);
  i = buscar_amostra(hoje);
  EXPECT_EQ(i->status, "REALIZADO");
  EXPECT_EQ(i->ensaio_id, 51);
  EXPECT_EQ(i->realizado_em, "2026-03-10T16:05:00");

  // Unlinking undoes the whole of marking as done: the state, the test id and the time. Leaving
  // one of them would give a pending sample that still looks tested.
  desvincular_ensaio(hoje);
  i = buscar_amostra(hoje);
  EXPECT_EQ(i->status, "PENDENTE");
  EXPECT_FALSE(i->ensaio_id);
  EXPECT_TRUE(i->realizado_em.isNull());
  EXPECT_FALSE(buscar_amostra(424242));
}

// The last day of a sample's age tolerance, counted over its whole moulding day.
TEST(AgendaTolerancia, JanelaQueFechaHoje) {
  // The closing times come from the last second of the moulding day plus the age plus the
  // tolerance. For 28 d: 01/03 23:59:59 becomes 29/03 23:59:59, and 24 h more gives 30/03
  // 23:59:59. The other times imply 6 h for 7 d, 30 min for 24 h and 48 h for 91 d. The answer is
  // true only when the window closes on the current day and hasn't closed yet.
  struct Caso {
    const char* nome;
    const char* tipo;
    const char* status;
    const char* moldagem;
    long long idade;
    QDateTime agora;
    bool fecha;
  };
  auto em = [](int d, int m, int h, int min) {
    return QDateTime(QDate(2026, m, d), QTime(h, min));
  };
  // Moulded 01/03: 28 d closes 30/03 23:59:59, 7 d 09/03 05:59:59, 24 h 03/03 00:29:59, 91 d
  // 02/06 23:59:59.
  const Caso casos[] = {
      {"28 d no último dia", "CP 10x20", "PENDENTE", "01/03/2026", 28, em(30, 3, 9, 0), true},
      {"28 d no último minuto", "CP 15x30", "PENDENTE", "01/03/2026", 28, em(30, 3, 23, 59), true},
      {"28 d no dia previsto", "CP 10x20", "PENDENTE", "01/03/2026", 28, em(29, 3, 9, 0), false},
      {"28 d no dia seguinte", "CP 10x20", "PENDENTE", "01/03/2026", 28, em(31, 3, 0, 0), false},
      {"7 d antes de fechar", "CP 5x10", "PENDENTE", "01/03/2026", 7, em(9, 3, 5, 0), true},
      {"7 d já fechada hoje", "CP 5x10", "PENDENTE", "01/03/2026", 7, em(9, 3, 6, 0), false},
      {"24 h", "CP 10x20", "PENDENTE", "01/03/2026", 1, em(3, 3, 0, 15), true},
      {"91 d", "CP 10x20", "PENDENTE", "01/03/2026", 91, em(2, 6, 23, 0), true},
      {"idade sem tolerância", "CP 10x20", "PENDENTE", "01/03/2026", 21, em(23, 3, 9, 0), false},
      {"realizada", "CP 10x20", "REALIZADO", "01/03/2026", 28, em(30, 3, 9, 0), false},
      {"cancelada", "CP 10x20", "cancelado", "01/03/2026", 28, em(30, 3, 9, 0), false},
      {"bloco", "Bloco 14", "PENDENTE", "01/03/2026", 28, em(30, 3, 9, 0), false},
      {"piso", "Piso intertravado", "PENDENTE", "01/03/2026", 28, em(30, 3, 9, 0), false},
  };
  for (const Caso& c : casos) {
    // Only the four fields the cases vary are filled, with the moulding date in displayed form, as
    // in an item read from the table. Ages without a tolerance, blocks, pavers, and done or
    // cancelled samples give false.
    ItemAgenda i;
    i.tipo_amostra = c.tipo;
    i.status = c.status;
    i.data_moldagem = c.moldagem;
    i.idade_programada = c.idade;
    EXPECT_EQ(tolerancia_fecha_hoje(i, c.agora), c.fecha) << c.nome;
  }
}

TEST_F(Agenda, BuscarPorEnsaioDevolveOMaiorId) {
  const long long a = salvar_amostra(entrada("A"));
  const long long b = salvar_amostra(entrada("B"));
  const long long c = salvar_amostra(entrada("C"));
  // `b` is linked before `a`, so getting `b` back shows that the highest id decides, not the
  // latest link. More than one sample may point to the same test.
  marcar_realizada(b, 9);
  marcar_realizada(a, 9);
  marcar_realizada(c, 10);
  EXPECT_EQ(buscar_por_ensaio(9)->id, b);
  EXPECT_EQ(buscar_por_ensaio(10)->id, c);
  EXPECT_FALSE(buscar_por_ensaio(11));
}

TEST_F(Agenda, TabelaAntigaGanhaAsColunasNovasEMantemAsLinhas) {
  banco_.executar(
      "CREATE TABLE amostras_programadas (id INTEGER PRIMARY KEY AUTOINCREMENT, tipo_amostra "
      "TEXT NOT NULL, numero_amostra TEXT NOT NULL, cliente TEXT, obra TEXT, lote_traco TEXT, "
      "data_moldagem TEXT NOT NULL, data_prevista TEXT NOT NULL, resistencia_especificada REAL, "
      "observacoes TEXT, status TEXT NOT NULL DEFAULT 'PENDENTE', ensaio_id INTEGER, criado_em "
      "TEXT NOT NULL, atualizado_em TEXT NOT NULL, realizado_em TEXT, cancelado_em TEXT)");
  banco_.executar(
      "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, data_moldagem, "
      "data_prevista, resistencia_especificada, criado_em, atualizado_em) VALUES ('Bloco 14', "
      "'B-1', 'Cliente Antigo', '2026-02-08', '2026-03-10', 4.5, '2026-02-08T09:00:00', "
      "'2026-02-08T09:00:00')");

  // No `criar_tabela` call comes before this: the listing itself has to add the columns before it
  // reads. The old row then shows the origin LOCAL and a null invoice number.
  const auto itens = listar_amostras();
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0].numero_amostra, "B-1");
  EXPECT_EQ(itens[0].cliente, "Cliente Antigo");
  EXPECT_EQ(itens[0].resistencia_especificada, 4.5);
  EXPECT_EQ(itens[0].origem, "LOCAL");
  EXPECT_TRUE(itens[0].numero_nf.isNull());
  EXPECT_EQ(itens[0].status_exibicao, "HOJE");
  EXPECT_EQ(itens[0].idade_programada, 30);

  sql::Conexao c = banco::conectar();
  const auto colunas = c.colunas("amostras_programadas");
  // Added columns go to the end, so `numero_nf` is last here but follows `lote_traco` in a new
  // table. Code that reads rows must not rely on a fixed column position across both.
  const std::vector<QString> novas(colunas.end() - 5, colunas.end());
  EXPECT_EQ(novas, (std::vector<QString>{"cloud_sample_id", "origem", "cloud_atualizado_em",
                                         "public_url", "numero_nf"}));
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                          "('idx_amostras_programadas_data', 'idx_amostras_programadas_numero', "
                          "'idx_amostras_programadas_cloud')"),
            3);
  // The new columns take values.
  EntradaAmostra e = entrada("B-2");
  e.numero_nf = "NF 5";
  EXPECT_EQ(buscar_amostra(salvar_amostra(e))->numero_nf, "NF 5");
}

TEST_F(Agenda, TabelaNovaComAsColunasNaOrdemEIdCloudUnico) {
  criar_tabela();
  criar_tabela();  // a second time changes nothing
  sql::Conexao c = banco::conectar();
  EXPECT_EQ(c.colunas("amostras_programadas"), (std::vector<QString>{"id",
                                                                     "tipo_amostra",
                                                                     "numero_amostra",
                                                                     "cliente",
                                                                     "obra",
                                                                     "lote_traco",
                                                                     "numero_nf",
                                                                     "data_moldagem",
                                                                     "data_prevista",
                                                                     "resistencia_especificada",
                                                                     "observacoes",
                                                                     "status",
                                                                     "ensaio_id",
                                                                     "criado_em",
                                                                     "atualizado_em",
                                                                     "realizado_em",
                                                                     "cancelado_em",
                                                                     "cloud_sample_id",
                                                                     "origem",
                                                                     "cloud_atualizado_em",
                                                                     "public_url"}));
  const long long a = salvar_amostra(entrada("A"));
  const long long b = salvar_amostra(entrada("B"));
  // Writes the column directly, past the schedule's own functions, so that the refusal of a
  // repeated id comes from the table itself. The two saves above left the column unset and were
  // both accepted, so the unique rule doesn't apply to rows without a cloud id.
  auto definir_cloud = [&](long long id, const char* cloud) {
    c.preparar("UPDATE amostras_programadas SET cloud_sample_id = ?1 WHERE id = ?2")
        .vincular_todos(QString::fromLatin1(cloud), id)
        .executar();
  };
  definir_cloud(a, "s_1");
  EXPECT_THROW(definir_cloud(b, "s_1"), sql::ErroBanco);
  // Many rows without a cloud id are fine.
  EXPECT_NO_THROW(definir_cloud(b, "s_2"));
}

TEST_F(Agenda, DataGravadaForaDoIsoFalhaAoLer) {
  const long long id = salvar_amostra(entrada("A"));
  salvar_amostra(entrada("B"));
  // The SQL below names row 1 literally, so the test stops if the first sample got another id.
  ASSERT_EQ(id, 1);
  banco_.executar("UPDATE amostras_programadas SET data_prevista = '10/03/2026' WHERE id = 1");
  // Row 1 is pending, so "Cancelados" with "zzz" would never show it, and that call must fail as
  // well: dates are read for the whole schedule before filtering. The message has to carry both
  // the bad text and the expected form, so the row can be found.
  for (const auto& ler : std::vector<std::function<void()>>{
           [&] { buscar_amostra(id); }, [] { listar_amostras("Hoje"); }, [] { resumo(); },
           [] { listar_com_resumo("Cancelados", "zzz"); }}) {
    const QString m = mensagem(ler);
    EXPECT_TRUE(m.contains("10/03/2026") && m.contains("AAAA-MM-DD")) << m.toStdString();
  }
  // The planned date is put right first, so the error can only come from the moulding date.
  // 2026-02-30 has the ISO shape but doesn't exist in the calendar, so checking the shape alone
  // isn't enough.
  banco_.executar(
      "UPDATE amostras_programadas SET data_prevista = '2026-03-10', data_moldagem = '2026-02-30' "
      "WHERE id = 1");
  EXPECT_NE(mensagem([] { listar_amostras(); }), "(aceito)");
}

}  // namespace
}  // namespace korva::agenda_amostras
