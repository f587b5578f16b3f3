// The new-test form's logic: the checks in their order with the operator's texts, the record, the
// sample line, the date mask, the age and the next sample number.
#include <gtest/gtest.h>

#include <functional>

#include "screens/fluxo_ensaio.h"
#include "support/impressao_qt.h"

namespace korva {

// Lets GoogleTest print a warning readably when a comparison fails. It finds this function through
// the namespace of AvisoFormulario, so it has to stay in korva: inside the unnamed namespace below
// it would not be found and the failure would show raw bytes.
void PrintTo(const AvisoFormulario& a, std::ostream* os) {
  *os << '{' << a.titulo.toStdString() << " | " << a.texto.toStdString() << " | " << a.pergunta
      << " | campos:";
  for (const CampoFormulario c : a.campos) *os << ' ' << int(c);
  *os << " | seção:";
  // A section field may belong to one of several enums, so it is printed as the variant's
  // alternative and the value in it: "1.2" is value 2 of the alternative at index 1.
  for (const CampoSecao& c : a.campos_secao)
    *os << ' ' << c.index() << '.' << std::visit([](auto campo) { return int(campo); }, c);
  *os << '}';
}

namespace {

// A form that passes every check as it stands, so each case can spoil one thing and know where the
// warning comes from. From 14/07 to 11/08/2026 there are 17 days to the end of July and 11 in
// August: 28 days.
FormularioNovoEnsaio avancado_completo(const QString& tipo = "CP 10x20") {
  FormularioNovoEnsaio f;
  f.tipo = tipo;
  f.modo = MODO_AVANCADO;
  f.numero = "CP-001";
  f.cliente = "Construtora Alfa";
  f.obra = "Torre B";
  f.lote = "L-12";
  f.moldagem = "14/07/2026";
  f.rompimento = "11/08/2026";
  f.operador = "Ana";
  return f;
}

// Family sections filled the way the operator would for an advanced test.
SecoesFamilia secoes_completas() {
  SecoesFamilia s;
  // The two diameters average 100.0 mm, which gives the 7853.98 mm² expected of the cylinder's
  // record.
  s.cp.diametro_1_mm = "100,2";
  s.cp.diametro_2_mm = "99,8";
  s.cp.altura_mm = "200";
  s.cp.preparacao_extremidades = "Retificação";
  s.cp.classe_maquina = "1";
  s.cp.tipo_amostra = "CP 10x20";
  s.cp.modo_ensaio = MODO_AVANCADO;
  s.bloco.tipo_amostra = "Bloco 14";
  // The three readings average 390 mm here and 140 mm in width, so the gross area is 390 × 140 =
  // 54600 mm².
  s.bloco.comprimento_mm = {"390", "391", "389"};
  s.bloco.largura_mm = {"140", "141", "139"};
  s.bloco.altura_mm = {"190", "190", "190"};
  // The section carries its own copy of the specified strength, apart from the form's field; a
  // test about strength has to mind both.
  s.bloco.resistencia_especificada = "8,0";
  s.bloco.regularizacao = "Pasta de cimento";
  s.bloco.preparo = "72 h em ambiente controlado";
  s.bloco.inspecao_visual = "Conforme";
  s.bloco.umidades_pct = {"25", "30", "35"};
  // Starts from the default entry, so the fields not set below keep the defaults instead of being
  // empty.
  s.paver = pavers::entrada_paver_padrao();
  s.paver.modelo = "Holanda";
  s.paver.comprimento_nominal = "200";
  s.paver.largura_nominal = "100";
  s.paver.massa_medida = "3800";
  // Mean 200.5 mm against a nominal 200, inside the ± 3 mm; the conforming piece becomes
  // nonconforming only where a test changes these.
  s.paver.comprimento = {"200", "200,5", "201"};
  s.paver.largura = {"100", "100", "100,3"};
  s.paver.espessura = {"80", "80,2", "79,8"};
  return s;
}

// Leaves momento_ensaio unset. The tests using it this way expect no question about age; the one
// that needs it sets the moment itself, so the results do not depend on the day they run.
PedidoNovoEnsaio pedido(const FormularioNovoEnsaio& f,
                        const SecoesFamilia& s = secoes_completas()) {
  PedidoNovoEnsaio p;
  p.formulario = f;
  p.secoes = s;
  p.capacidade_escolhida = "100 tf";
  return p;
}

// Each check's warning with the fields the form marks for it.
TEST(FluxoEnsaio, VerificacoesNaOrdemComOsTextosDoOperador) {
  using C = CampoFormulario;
  using Cp = CampoCp;
  using Bloco = CampoBloco;
  using Piso = pavers::CampoPaver;
  using Secoes = std::function<void(SecoesFamilia&)>;
  // For the cases that touch only the form: the sections stay complete.
  const Secoes como_estao = [](SecoesFamilia&) {};
  struct Caso {
    const char* nome;
    // Applied to a fresh complete form, so no case inherits the changes of another.
    std::function<void(FormularioNovoEnsaio&)> ajuste;
    Secoes secoes;
    // Empty when the form must go through and deliver the record.
    std::optional<AvisoFormulario> esperado;
  };
  const AvisoFormulario controle_amostragem{"Controle do concreto",
                                            "Selecione o tipo de amostragem do lote.",
                                            false,
                                            {C::TipoAmostragem}};
  // Shared by the blocks with no strength, with an unreadable one and with the control box left
  // ticked: the three end in the same warning.
  const AvisoFormulario resistencia_bloco{
      "Resistência do bloco",
      "Para ensaios em blocos, informe a resistência especificada em MPa.\n\nEla é necessária "
      "para definir a faixa de carregamento.",
      false,
      {C::ResistenciaEspecificada}};
  const std::vector<Caso> casos = {
      {"formulário vazio", [](auto& f) { f = {}; }, como_estao,
       AvisoFormulario{"Novo ensaio", "Selecione o tipo de amostra.", false, {C::Tipo}}},
      {"sem modo", [](auto& f) { f.modo.clear(); }, como_estao,
       AvisoFormulario{"Novo ensaio",
                       "Selecione ENSAIO RÁPIDO ou ENSAIO AVANÇADO antes de continuar.",
                       false,
                       {C::Modo}}},
      {"modo desconhecido", [](auto& f) { f.modo = "normal"; }, como_estao,
       AvisoFormulario{"Novo ensaio",
                       "Selecione ENSAIO RÁPIDO ou ENSAIO AVANÇADO antes de continuar.",
                       false,
                       {C::Modo}}},
      // The number is checked before the advanced identification.
      {"sem número e sem cliente",
       [](auto& f) {
         // Spaces alone count as missing. The client is missing too, yet only the number is named:
         // the first failed check answers alone.
         f.numero = "   ";
         f.cliente.clear();
       },
       como_estao,
       AvisoFormulario{"Novo ensaio", "Informe o número da amostra.", false, {C::Numero}}},
      {"avançado sem cliente, lote e operador",
       [](auto& f) {
         // Here the missing items belong to one check, so they are listed together, in the form's
         // order and not in the order they were cleared.
         f.cliente = " ";
         f.lote.clear();
         f.operador.clear();
       },
       como_estao,
       AvisoFormulario{"Ensaio avançado",
                       "Para emitir o Laudo Técnico, complete:\n\n- cliente\n- lote / traço\n- "
                       "operador",
                       false,
                       {C::Cliente, C::Lote, C::Operador}}},
      {"avançado sem nenhuma identificação",
       [](auto& f) { f.cliente = f.obra = f.lote = f.moldagem = f.rompimento = f.operador = ""; },
       como_estao,
       AvisoFormulario{"Ensaio avançado",
                       "Para emitir o Laudo Técnico, complete:\n\n- cliente\n- obra\n- lote / "
                       "traço\n- data de moldagem / fabricação\n- data do ensaio\n- operador",
                       false,
                       {C::Cliente, C::Obra, C::Lote, C::Moldagem, C::Rompimento, C::Operador}}},
      {"avançado com ensaio antes da moldagem",
       [](auto& f) {
         // Both dates are readable but the test comes nine days before the moulding; both fields
         // are marked, since either may be the wrong one.
         f.moldagem = "20/08/2026";
         f.rompimento = "11/08/2026";
       },
       como_estao,
       AvisoFormulario{"Ensaio avançado",
                       "Revise as datas. Use o formato DD/MM/AAAA e informe uma data de ensaio "
                       "igual ou posterior à moldagem / fabricação.",
                       false,
                       {C::Moldagem, C::Rompimento}}},
      {"avançado com data ilegível", [](auto& f) { f.moldagem = "14/07/26"; }, como_estao,
       AvisoFormulario{"Ensaio avançado",
                       "Revise as datas. Use o formato DD/MM/AAAA e informe uma data de ensaio "
                       "igual ou posterior à moldagem / fabricação.",
                       false,
                       {C::Moldagem, C::Rompimento}}},
      {"rápido aceita as mesmas datas invertidas",
       [](auto& f) {
         // Quick mode does not hold the dates to their order, so the same pair that stops an
         // advanced test passes here.
         f.modo = MODO_RAPIDO;
         f.moldagem = "20/08/2026";
       },
       como_estao, std::nullopt},
      {"rápido só com o número",
       [](auto& f) {
         // Kept aside because the whole form is emptied next: what is left is type, mode and
         // number, the least a quick cylinder needs.
         const QString numero = f.numero;
         f = {};
         f.tipo = "CP 10x20";
         f.modo = MODO_RAPIDO;
         f.numero = numero;
       },
       como_estao, std::nullopt},
      // The test date defaults to today, so it is not among the missing.
      {"avançado só com o número e a data do ensaio",
       [](auto& f) { f.cliente = f.obra = f.lote = f.moldagem = f.operador = ""; }, como_estao,
       AvisoFormulario{"Ensaio avançado",
                       "Para emitir o Laudo Técnico, complete:\n\n- cliente\n- obra\n- lote / "
                       "traço\n- data de moldagem / fabricação\n- operador",
                       false,
                       {C::Cliente, C::Obra, C::Lote, C::Moldagem, C::Operador}}},
      {"coleta do cilindro falhou", [](auto&) {},
       [](SecoesFamilia& s) {
         // Leaves only the second diameter. Measures are taken all or none, so the three fields
         // are marked, including the one that is filled.
         s.cp.diametro_1_mm.clear();
         s.cp.altura_mm.clear();
       },
       AvisoFormulario{"Dados do corpo de prova",
                       "Revise os dados antes de continuar:\n\n- Para usar dimensões medidas, "
                       "informe os dois diâmetros e a altura do CP.",
                       false,
                       {},
                       {Cp::Diametro1, Cp::Diametro2, Cp::Altura}}},
      {"cilindro sem nenhuma medida", [](auto&) {},
       [](SecoesFamilia& s) {
         // With no measure at all the all-or-none sentence does not apply and each item is listed.
         // The six items mark five fields, as "os dois diâmetros" speaks of the two already named.
         s.cp.diametro_1_mm = s.cp.diametro_2_mm = s.cp.altura_mm = "";
         s.cp.preparacao_extremidades = s.cp.classe_maquina = "";
       },
       AvisoFormulario{
           "Dados do corpo de prova",
           "Revise os dados antes de continuar:\n\n- informe o diâmetro 1 medido\n- "
           "informe o diâmetro 2 medido\n- informe os dois diâmetros medidos\n- "
           "informe a altura medida\n- selecione a preparação das extremidades\n- "
           "selecione a classe da máquina de ensaio",
           false,
           {},
           {Cp::Diametro1, Cp::Diametro2, Cp::Altura, Cp::Preparacao, Cp::ClasseMaquina}}},
      // The family comes before the control checks.
      {"cilindro sem medida e controle sem exemplar",
       [](auto& f) { f.controle_estatistico = true; },
       [](SecoesFamilia& s) { s.cp.altura_mm.clear(); },
       AvisoFormulario{"Dados do corpo de prova",
                       "Revise os dados antes de continuar:\n\n- Para usar dimensões medidas, "
                       "informe os dois diâmetros e a altura do CP.",
                       false,
                       {},
                       {Cp::Diametro1, Cp::Diametro2, Cp::Altura}}},
      {"rápido não coleta a família", [](auto& f) { f.modo = MODO_RAPIDO; },
       [](SecoesFamilia& s) { s = {}; }, std::nullopt},
      {"coleta do bloco falhou",
       [](auto& f) {
         f.tipo = "Bloco 14";
         f.resistencia_especificada = "8,0";
       },
       [](SecoesFamilia& s) {
         // One empty reading spoils the group: the three heights are marked, not just the second.
         s.bloco.altura_mm = {"190", "", "190"};
       },
       AvisoFormulario{"Dados do bloco",
                       "Revise os dados antes de continuar:\n\n- Informe as três medições de "
                       "altura do bloco.",
                       false,
                       {},
                       {Bloco::Altura1, Bloco::Altura2, Bloco::Altura3}}},
      // The strength the block section reads is marked as the form's own field.
      {"classe do bloco contra a resistência",
       [](auto& f) {
         // The strength is typed on the form and copied to the section below. Class A asks for at
         // least 8 MPa, so 7 is refused, and both the class and the form's strength are marked.
         f.tipo = "Bloco 14";
         f.resistencia_especificada = "7";
       },
       [](SecoesFamilia& s) {
         s.bloco.classe = "A";
         s.bloco.resistencia_especificada = "7";
       },
       AvisoFormulario{"Dados do bloco",
                       "Revise os dados antes de continuar:\n\n- a classe A exige resistência "
                       "especificada mínima de 8 MPa",
                       false,
                       {C::ResistenciaEspecificada},
                       {Bloco::Classe}}},
      {"coleta do piso falhou", [](auto& f) { f.tipo = "Piso intertravado"; },
       [](SecoesFamilia& s) { s.paver.massa_medida.clear(); },
       AvisoFormulario{"Dados do piso intertravado",
                       "Revise os dados antes de continuar:\n\n- Informe a massa medida da peça "
                       "em gramas.",
                       false,
                       {},
                       {Piso::MassaMedida}}},
      {"piso fora da tolerância pergunta antes", [](auto& f) { f.tipo = "Piso intertravado"; },
       [](SecoesFamilia& s) {
         // Mean 204 mm against a nominal 200 is 4 mm over, beyond the ± 3 mm. It comes back as a
         // question the operator can accept, not as a refusal.
         s.paver.comprimento = {"204", "204", "204"};
       },
       pergunta_nao_conformidade("comprimento médio fora da tolerância de ± 3 mm")},
      {"controle sem exemplar", [](auto& f) { f.controle_estatistico = true; }, como_estao,
       AvisoFormulario{"Exemplar do concreto",
                       "Informe o número do exemplar.\n\nUse o mesmo número nos dois corpos de "
                       "prova moldados para representar o mesmo exemplar.",
                       false,
                       {C::Exemplar}}},
      {"controle sem amostragem",
       [](auto& f) {
         // With the exemplar given, the next check is the sampling type; the preparation condition
         // is not asked about before it.
         f.controle_estatistico = true;
         f.exemplar = "E-07";
       },
       como_estao, controle_amostragem},
      {"controle parcial sem condição",
       [](auto& f) {
         // Partial sampling is what makes the preparation condition necessary; total sampling in
         // the next case goes through without one.
         f.controle_estatistico = true;
         f.exemplar = "E-07";
         f.tipo_amostragem = "Parcial";
       },
       como_estao,
       AvisoFormulario{"Controle do concreto",
                       "Selecione a condição de preparo do concreto.\n\nSe o operador não possui "
                       "essa informação, desative o controle estatístico e realize o ensaio "
                       "normalmente.",
                       false,
                       {C::CondicaoPreparo}}},
      {"controle total dispensa a condição",
       [](auto& f) {
         f.controle_estatistico = true;
         f.exemplar = "E-07";
         f.tipo_amostragem = "Total (100%)";
       },
       como_estao, std::nullopt},
      {"bloco rápido sem resistência",
       [](auto& f) {
         // Quick mode skips the family section but not the strength: a block cannot be loaded
         // without it, whatever the mode.
         f.tipo = "Bloco 9";
         f.modo = MODO_RAPIDO;
       },
       como_estao, resistencia_bloco},
      {"bloco com resistência ilegível",
       [](auto& f) {
         f.tipo = "Bloco 9";
         f.modo = MODO_RAPIDO;
         f.resistencia_especificada = "abc";
       },
       como_estao, resistencia_bloco},
      {"bloco com resistência em vírgula",
       [](auto& f) {
         // Surrounding spaces are ignored and the comma is read as the decimal mark: 6.5 MPa.
         f.tipo = "Bloco 9";
         f.modo = MODO_RAPIDO;
         f.resistencia_especificada = " 6,5 ";
       },
       como_estao, std::nullopt},
      // The box left ticked on a block is not statistical control; the strength still counts.
      {"controle ignorado fora do cilindro",
       [](auto& f) {
         // No exemplar is asked for even though the box is ticked and the field empty. The section
         // still holds 8,0, but the form's own empty field is the one checked.
         f.tipo = "Bloco 19";
         f.controle_estatistico = true;
       },
       como_estao, resistencia_bloco},
  };
  for (const Caso& c : casos) {
    FormularioNovoEnsaio f = avancado_completo();
    c.ajuste(f);
    SecoesFamilia secoes = secoes_completas();
    c.secoes(secoes);
    const ResultadoNovoEnsaio r = continuar_novo_ensaio(pedido(f, secoes));
    EXPECT_EQ(r.aviso, c.esperado) << c.nome;
    // A warning and a record exclude each other: exactly one of them comes back in each case.
    EXPECT_EQ(r.dados.has_value(), !c.esperado) << c.nome;
  }
}

TEST(FluxoEnsaio, ContinuarEntregaORegistro) {
  // Quick mode with only the number: no family record, the age from the two dates.
  FormularioNovoEnsaio rapido = avancado_completo();
  rapido.modo = MODO_RAPIDO;
  // The sections go in empty: quick mode must neither read them nor complain about them.
  auto r = continuar_novo_ensaio(pedido(rapido, {}));
  ASSERT_TRUE(r.dados);
  EXPECT_FALSE(r.aviso);
  EXPECT_EQ(r.dados->modo_ensaio, "rapido");
  EXPECT_FALSE(r.dados->cp);
  EXPECT_EQ(r.dados->idade, 28);
  EXPECT_EQ(r.dados->capacidade_prensa_tf, 100.0);

  // A block in quick mode: the typed strength, read with a comma.
  FormularioNovoEnsaio bloco = rapido;
  bloco.tipo = "Bloco 9";
  bloco.resistencia_especificada = "6,5";
  r = continuar_novo_ensaio(pedido(bloco));
  ASSERT_TRUE(r.dados);
  EXPECT_EQ(r.dados->resistencia_especificada, 6.5);
  // The sections were complete in this request, and still quick mode attaches no block record.
  EXPECT_FALSE(r.dados->bloco);

  // An advanced cylinder: its record, with the exemplar only under statistical control.
  FormularioNovoEnsaio cp = avancado_completo();
  cp.exemplar = "E-07";
  r = continuar_novo_ensaio(pedido(cp));
  ASSERT_TRUE(r.dados && r.dados->cp);
  // The exemplar was typed but the control is off, so it does not reach the record.
  EXPECT_EQ(r.dados->cp->exemplar, "");
  // π/4 × 100.0² from the mean of 100.2 and 99.8, in mm².
  EXPECT_NEAR(*r.dados->cp->area_mm2, 7853.98, 0.01);
  cp.controle_estatistico = true;
  cp.tipo_amostragem = "Parcial";
  cp.condicao_preparo = "B";
  PedidoNovoEnsaio p = pedido(cp);
  // The scheduled sample's id passes through untouched, so the finished test can be tied to its
  // schedule item.
  p.amostra_programada_id = 42;
  r = continuar_novo_ensaio(p);
  ASSERT_TRUE(r.dados && r.dados->cp);
  EXPECT_EQ(r.dados->cp->exemplar, "E-07");
  EXPECT_EQ(r.dados->amostra_programada_id, 42);

  // An advanced block: its record.
  FormularioNovoEnsaio avancado_bloco = avancado_completo("Bloco 14");
  avancado_bloco.resistencia_especificada = "8,0";
  r = continuar_novo_ensaio(pedido(avancado_bloco));
  ASSERT_TRUE(r.dados && r.dados->bloco);
  // The means of the three readings, 390 and 140 mm, not the first reading of each.
  EXPECT_EQ(r.dados->bloco->area_bruta_mm2, 390.0 * 140.0);

  // The capacity: the choice, or the configured profile's own.
  p = pedido(rapido);
  p.capacidade_escolhida = "70 tf";
  EXPECT_EQ(continuar_novo_ensaio(p).dados->capacidade_prensa_tf, 70.0);
  // From here the profile's capacity wins over the "70 tf" still chosen in the request, with its
  // decimals kept.
  p.perfil_configurado = true;
  p.capacidade_perfil_tf = 150.9;
  EXPECT_EQ(continuar_novo_ensaio(p).dados->capacidade_prensa_tf, 150.9);
}

TEST(FluxoEnsaio, PisoForaDaToleranciaSegueQuandoAceito) {
  FormularioNovoEnsaio f = avancado_completo("Piso intertravado");
  SecoesFamilia s = secoes_completas();
  s.paver.perfil_classe = "Intertravado · veículos especiais / abrasão";
  s.paver.comprimento = {"204", "204", "204"};  // 4 mm over: a finding, not a refusal
  PedidoNovoEnsaio p = pedido(f, s);
  // With the acceptance flag still unset, the question comes back in place of the record.
  const auto pergunta = continuar_novo_ensaio(p);
  ASSERT_TRUE(pergunta.aviso);
  EXPECT_TRUE(pergunta.aviso->pergunta);
  EXPECT_EQ(pergunta.aviso->titulo, "Não conformidade dimensional");
  EXPECT_FALSE(pergunta.dados);

  // The same request sent again with the yes in it: nothing is kept between calls, so the answer
  // has to travel in the request.
  p.nao_conformidade_aceita = true;
  const auto r = continuar_novo_ensaio(p);
  EXPECT_FALSE(r.aviso);
  ASSERT_TRUE(r.dados && r.dados->paver);
  // Nothing was typed as strength: the 50 MPa comes from the class chosen in the section.
  EXPECT_EQ(r.dados->resistencia_especificada, 50.0);
  EXPECT_EQ(r.dados->paver_fator_p, 1.0);
  EXPECT_EQ(r.dados->paver_diametro_placa_mm, 85.0);
  // Accepting does not make the piece conforming; the record still says it is not.
  EXPECT_EQ(r.dados->paver->dimensoes_conformes, false);
}

// The age tolerance is judged from the moulding day (the form has no hour) to the moment of
// continuing, for the planned age: the scheduled sample's, else that of the form's two dates.
TEST(FluxoEnsaio, IdadeForaDaToleranciaPergunta) {
  // Day before month, as in the operator's dates, always in 2026.
  auto em = [](int d, int m, int h, int min) {
    return QDateTime(QDate(2026, m, d), QTime(h, min));
  };
  // The window is as wide as the unknown hour makes it. From the start of 14/07, 28 days less 24 h
  // is 10/08 00:00; from the end of that day, 28 days plus 24 h is the end of 12/08, shown as
  // 23:59.
  const QString cauda_28 =
      "\n\nTolerância: de 10/08/2026 00:00 a 12/08/2026 23:59, contada sobre o dia inteiro da "
      "moldagem.\n\nO ensaio pode ser realizado mesmo assim. Deseja continuar?";
  struct Caso {
    const char* nome;
    QString tipo, moldagem, rompimento;
    // When present it replaces the age of the two dates. With 21 here and dates 28 days apart
    // nothing is asked, since 21 days has no tolerance to judge by.
    std::optional<int> idade_programada;
    QDateTime momento;
    QString texto;  // empty: no question
  };
  // The age quoted is the one nearest the window. Before it, the count runs from the start of the
  // moulding day: 14/07 00:00 to 09/08 04:00 is 26 d 4 h. After it, from the end of that day:
  // 15/07 00:00 to 13/08 00:00 is 29 d 0 h. For 24 hours the margin is 30 minutes, hence 23:30 and
  // 00:29.
  const Caso casos[] = {
      {"dois dias antes",
       "CP 10x20",
       "14/07/2026",
       "11/08/2026",
       {},
       em(9, 8, 4, 0),
       "Idade fora da tolerância da NBR 5739 para 28 dias: 26 d 4 h." + cauda_28},
      {"primeiro instante", "CP 10x20", "14/07/2026", "11/08/2026", {}, em(10, 8, 0, 0), ""},
      {"último minuto", "CP 10x20", "14/07/2026", "11/08/2026", {}, em(12, 8, 23, 59), ""},
      {"um dia depois",
       "CP 15x30",
       "14/07/2026",
       "11/08/2026",
       {},
       em(13, 8, 0, 0),
       "Idade fora da tolerância da NBR 5739 para 28 dias: 29 d 0 h." + cauda_28},
      // Scheduled for 28 days and tested today at 26: the form's own age has no tolerance.
      {"agenda", "CP 10x20", "14/07/2026", "09/08/2026", 28, em(9, 8, 4, 0),
       "Idade fora da tolerância da NBR 5739 para 28 dias: 26 d 4 h." + cauda_28},
      {"agenda sem tolerância", "CP 10x20", "14/07/2026", "11/08/2026", 21, em(9, 8, 4, 0), ""},
      {"idade sem tolerância", "CP 10x20", "14/07/2026", "04/08/2026", {}, em(1, 9, 0, 0), ""},
      {"24 horas",
       "CP 5x10",
       "10/08/2026",
       "11/08/2026",
       {},
       em(12, 8, 1, 10),
       "Idade fora da tolerância da NBR 5739 para 24 horas: 1 d 1 h 10 min.\n\nTolerância: de "
       "10/08/2026 23:30 a 12/08/2026 00:29, contada sobre o dia inteiro da moldagem.\n\nO "
       "ensaio pode ser realizado mesmo assim. Deseja continuar?"},
      {"24 horas dentro", "CP 5x10", "10/08/2026", "11/08/2026", {}, em(11, 8, 1, 0), ""},
      {"bloco não é cilindro", "Bloco 14", "14/07/2026", "11/08/2026", {}, em(9, 8, 4, 0), ""},
      {"piso não é cilindro",
       "Piso intertravado",
       "14/07/2026",
       "11/08/2026",
       {},
       em(9, 8, 4, 0),
       ""},
      {"moldagem ilegível", "CP 10x20", "14/07/26", "11/08/2026", 28, em(9, 8, 4, 0), ""},
      {"sem moldagem", "CP 10x20", "", "11/08/2026", 28, em(9, 8, 4, 0), ""},
  };
  for (const Caso& c : casos) {
    FormularioNovoEnsaio f = avancado_completo(c.tipo);
    f.moldagem = c.moldagem;
    f.rompimento = c.rompimento;
    const auto q = pergunta_idade_fora_tolerancia(f, c.idade_programada, c.momento);
    // An empty text stands for silence: cases inside the window, ages without tolerance, blocks
    // and pavers, and moulding dates that are missing or unreadable, even with a planned age of
    // 28.
    if (c.texto.isEmpty()) {
      EXPECT_FALSE(q) << c.nome;
      continue;
    }
    ASSERT_TRUE(q) << c.nome;
    EXPECT_TRUE(q->pergunta) << c.nome;
    EXPECT_EQ(q->titulo, "Idade do corpo de prova") << c.nome;
    EXPECT_EQ(q->texto, c.texto) << c.nome;
  }
}

TEST(FluxoEnsaio, IdadeForaDaToleranciaSegueQuandoAceita) {
  PedidoNovoEnsaio p = pedido(avancado_completo());
  // 26 d 4 h after the moulding day began, before the window for 28 days opens on 10/08.
  p.momento_ensaio = QDateTime(QDate(2026, 8, 9), QTime(4, 0));
  // The faults come first: a yes is never asked for a test that cannot start.
  p.formulario.controle_estatistico = true;
  // Two things are wrong now, the missing exemplar and the age. The fault is returned and the
  // question is marked as none, so the caller cannot take it for something to accept.
  auto r = continuar_novo_ensaio(p);
  ASSERT_TRUE(r.aviso);
  EXPECT_EQ(r.aviso->titulo, "Exemplar do concreto");
  EXPECT_EQ(r.pergunta, PerguntaNovoEnsaio::Nenhuma);

  p.formulario.controle_estatistico = false;
  // With the fault gone the same request reaches the age question, and still no record is
  // delivered.
  r = continuar_novo_ensaio(p);
  ASSERT_TRUE(r.aviso);
  EXPECT_EQ(r.aviso->titulo, "Idade do corpo de prova");
  EXPECT_EQ(r.pergunta, PerguntaNovoEnsaio::IdadeForaTolerancia);
  EXPECT_FALSE(r.dados);

  // Quick mode asks too when both dates are there.
  PedidoNovoEnsaio rapido = p;
  // Changed on a copy taken before the acceptance, so p goes on to the next step as it was.
  rapido.formulario.modo = MODO_RAPIDO;
  EXPECT_EQ(continuar_novo_ensaio(rapido).pergunta, PerguntaNovoEnsaio::IdadeForaTolerancia);

  // Marks in the request only the question that was answered: a yes to the age does not count as a
  // yes to a dimensional nonconformity.
  aceitar_pergunta(p, r.pergunta);
  EXPECT_FALSE(p.nao_conformidade_aceita);
  r = continuar_novo_ensaio(p);
  EXPECT_FALSE(r.aviso);
  ASSERT_TRUE(r.dados);
  EXPECT_EQ(r.dados->idade, 28);  // the record keeps the age of the dates
  EXPECT_EQ(r.dados->moldagem, "14/07/2026");
}

TEST(FluxoEnsaio, PerguntaDeNaoConformidadeDimensional) {
  const auto q = pergunta_nao_conformidade("comprimento médio fora da tolerância de ± 3 mm");
  EXPECT_TRUE(q.pergunta);
  EXPECT_EQ(q.titulo, "Não conformidade dimensional");
  EXPECT_EQ(q.texto,
            "A peça possui não conformidade dimensional:\n\ncomprimento médio fora da tolerância "
            "de ± 3 mm\n\nO ensaio pode ser realizado e o relatório registrará a não "
            "conformidade. Deseja continuar?");
}

TEST(FluxoEnsaio, RegistroDoEnsaio) {
  FormularioNovoEnsaio f = avancado_completo();
  // The spaces around the typed texts must not reach the record.
  f.numero = "  CP-001 ";
  f.numero_nf = " 4411 ";
  f.observacoes = " sem observações ";
  f.resistencia_especificada = "30,5";
  f.controle_estatistico = true;
  f.exemplar = " E-07 ";
  f.tipo_amostragem = "Total (100%)";
  f.condicao_preparo = "B";  // left over from partial sampling: not carried
  // Hides the rate without switching its control off: the record has to keep the two apart.
  f.mostrar_taxa_carregamento = false;
  DadosCp cp;
  cp.area_mm2 = 7853.98;
  cp.fator_correcao_hd = 1.0;
  // The capacity, the age, the scheduled id and the family records are given from outside; this
  // function copies them and does not work them out from the form.
  const DadosEnsaio d = montar_dados_ensaio(f, 150.0, 28, 42, {cp, {}, {}});
  EXPECT_EQ(d.tipo, "CP 10x20");
  EXPECT_EQ(d.modo_ensaio, "avancado");
  EXPECT_EQ(d.numero, "CP-001");
  EXPECT_EQ(d.numero_nf, "4411");
  EXPECT_EQ(d.observacoes, "sem observações");
  EXPECT_TRUE(d.controle_estatistico);
  EXPECT_EQ(d.exemplar, "E-07");
  EXPECT_EQ(d.tipo_amostragem, "Total (100%)");
  EXPECT_EQ(d.condicao_preparo, "");
  EXPECT_EQ(d.resistencia_especificada, 30.5);
  // The text as typed is kept beside the number read from it.
  EXPECT_EQ(d.resistencia_especificada_texto, "30,5");
  EXPECT_EQ(d.idade, 28);
  EXPECT_EQ(d.capacidade_prensa_tf, 150.0);
  EXPECT_EQ(d.amostra_programada_id, 42);
  EXPECT_TRUE(d.controle_taxa_carregamento);
  EXPECT_FALSE(d.mostrar_taxa_carregamento);
  ASSERT_TRUE(d.cp);
  EXPECT_EQ(d.cp->area_mm2, 7853.98);
  EXPECT_FALSE(d.bloco);
  EXPECT_FALSE(d.paver);

  // Statistical control exists only for cylinders; blank fields stay blank, not missing.
  f.tipo = "Bloco 14";
  f.modo = MODO_RAPIDO;
  // clear() leaves a null QString; the record must hold an empty one that is not null.
  f.numero_nf.clear();
  const DadosEnsaio bloco = montar_dados_ensaio(f, 100.0, std::nullopt, std::nullopt, {});
  // The form still has the box ticked and the exemplar filled from before; the block's type alone
  // is what drops them.
  EXPECT_FALSE(bloco.controle_estatistico);
  EXPECT_EQ(bloco.exemplar, "");
  EXPECT_EQ(bloco.tipo_amostragem, "");
  EXPECT_FALSE(bloco.numero_nf.isNull());
  EXPECT_FALSE(bloco.amostra_programada_id);

  // An advanced paving block takes the applicable minimum as its specified strength.
  DadosPaver paver;
  paver.fator_p = 1.05;
  paver.diametro_placa_mm = 85.0;
  paver.resistencia_minima_aplicavel_mpa = 50.0;
  f.tipo = "Piso intertravado";
  f.modo = MODO_AVANCADO;
  // Typed but overruled: the applicable minimum of 50 MPa becomes the strength, and its text is
  // rewritten from the number as "50,0" so the two agree.
  f.resistencia_especificada = "12";
  const DadosEnsaio piso = montar_dados_ensaio(f, 100.0, 10, std::nullopt, {{}, {}, paver});
  EXPECT_EQ(piso.resistencia_especificada, 50.0);
  EXPECT_EQ(piso.resistencia_especificada_texto, "50,0");
  EXPECT_EQ(piso.paver_fator_p, 1.05);
  EXPECT_EQ(piso.paver_diametro_placa_mm, 85.0);
  ASSERT_TRUE(piso.paver);
}

TEST(FluxoEnsaio, LinhaDaAmostraNaTelaDeEnsaio) {
  DadosEnsaio d;
  d.tipo = "CP 10x20";
  d.modo_ensaio = "avancado";
  d.numero = "CP-001";
  d.cliente = "Construtora Alfa";
  d.capacidade_prensa_tf = 100.0;
  d.controle_estatistico = true;
  d.exemplar = "E-07";
  d.tipo_amostragem = "Parcial";
  d.condicao_preparo = "B";
  d.idade = 28;
  // The exemplar and the control parts appear only under statistical control, and the age closes
  // the line only when it is known.
  EXPECT_EQ(linha_identificacao_ensaio(d),
            "CP 10x20  |  Amostra: CP-001  |  Exemplar: E-07  |  Controle: Parcial · Cond. B  |  "
            "Cliente: Construtora Alfa  |  Prensa: 100 tf  |  Modo: AVANÇADO · LAUDO TÉCNICO  |  "
            "Aquisição: REAL · N1500 | Idade: 28 dias");
  // The exemplar is still set in the data from here on; it leaves the line because the control is
  // switched off.
  d.tipo_amostragem = "Total (100%)";
  d.condicao_preparo.clear();
  d.controle_estatistico = false;
  d.modo_ensaio = "rapido";
  // An empty client is shown as a dash, so the part keeps its place in the line.
  d.cliente = "";
  d.idade.reset();
  d.capacidade_prensa_tf = 150.0;
  EXPECT_EQ(linha_identificacao_ensaio(d),
            "CP 10x20  |  Amostra: CP-001  |  Cliente: -  |  Prensa: 150 tf  |  Modo: RÁPIDO · "
            "CONTROLE INTERNO  |  Aquisição: REAL · N1500");
  // Total sampling has no preparation condition, so the control part ends at the sampling type
  // with no "Cond." after it.
  d.controle_estatistico = true;
  d.tipo_amostragem = "Total (100%)";
  EXPECT_TRUE(linha_identificacao_ensaio(d).contains("|  Controle: Total (100%)  |  Cliente"));
}

TEST(FluxoEnsaio, TextosDeTipoEModo) {
  // The line for the type is built around the area text, so the two are checked together. The last
  // argument is the plate's area in dm² and shows only in the paver's texts; the other types pass
  // 0.
  EXPECT_EQ(texto_linha_tipo("CP 10x20", texto_area_tipo("CP 10x20", false, 0)),
            "✓  CP 10x20 selecionado   ·   Área nominal para controle interno: 0.78500 dm²");
  EXPECT_EQ(texto_area_tipo("CP 15x30", true, 0),
            "Área nominal inicial: 1.76715 dm² · medidas reais obrigatórias");
  // 14 × 39 cm is 546 cm², or 5.46 dm².
  EXPECT_EQ(texto_area_tipo("Bloco 14", false, 0), "Área padrão do modelo: 5.46000 dm²");
  EXPECT_EQ(texto_area_tipo("Bloco 14", true, 0),
            "Área bruta: calculada pelas três medições de C × L");
  // The area of an 85 mm plate: π/4 × 0.85² = 0.56745 dm².
  EXPECT_EQ(texto_area_tipo("Piso intertravado", false, 0.567450),
            "Área padrão para controle interno: 0.56745 dm²");
  EXPECT_EQ(texto_area_tipo("Piso intertravado", true, 0.567450),
            "Área da placa de ensaio: 0.56745 dm²");
  EXPECT_EQ(texto_linha_modo("avancado"),
            "✓ ENSAIO AVANÇADO · coleta normativa completa · saída: Laudo Técnico de Ensaio");
  EXPECT_EQ(texto_linha_modo("rapido"),
            "✓ ENSAIO RÁPIDO · controle interno de qualidade · saída: Relatório de Ensaio");
}

TEST(FluxoEnsaio, MascaraDeData) {
  // Only digits count, eight at most, and a slash enters when a digit follows it: "11" stays as it
  // is and "110" becomes "11/0". Slashes already typed are dropped and placed again, so a finished
  // date passes unchanged.
  const std::pair<const char*, const char*> casos[] = {
      {"", ""},
      {"1", "1"},
      {"11", "11"},
      {"110", "11/0"},
      {"1108", "11/08"},
      {"11082", "11/08/2"},
      {"11082026", "11/08/2026"},
      {"110820261", "11/08/2026"},  // a ninth digit is dropped
      {"11/08/2026", "11/08/2026"},
      {"1a1b0", "11/0"},  // letters are dropped as they are typed
      {"11/0826", "11/08/26"},
  };
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(mascara_data(entrada), saida) << entrada;

  // Typing the third digit puts the cursor after it, past the new slash.
  const auto e = formatar_data_digitada("110", 3);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->texto, "11/0");
  // Three digits stand before the cursor, plus the slash put among them: position 4.
  EXPECT_EQ(e->cursor, 4);
  // A letter typed at the end: the cursor stays at the end of the shorter text.
  const auto letra = formatar_data_digitada("11/0x", 5);
  ASSERT_TRUE(letra);
  EXPECT_EQ(letra->texto, "11/0");
  EXPECT_EQ(letra->cursor, 4);
  // A text already in its final shape gives no result, so there is nothing to write back to the
  // field.
  EXPECT_FALSE(formatar_data_digitada("11/08", 5));
}

TEST(FluxoEnsaio, IdadeEmDias) {
  struct Caso {
    const char* moldagem;
    const char* ensaio;
    // Empty when there is no age to give, which differs from 0, the age of a sample tested on the
    // day it was moulded.
    std::optional<int> idade;
  };
  // Days and months may come without the leading zero, but the slashes and the four digits of the
  // year are required.
  const Caso casos[] = {
      {"14/07/2026", "11/08/2026", 28}, {"11/08/2026", "11/08/2026", 0},
      {"1/8/2026", "11/08/2026", 10},   {"31/12/2025", "01/01/2026", 1},
      {"20/08/2026", "11/08/2026", {}},  // test before casting
      {"31/02/2026", "11/08/2026", {}},  // no such day
      {"11082026", "11/08/2026", {}},   {"", "11/08/2026", {}},
      {"11/08/26", "11/08/2026", {}},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(calcular_idade(c.moldagem, c.ensaio), c.idade) << c.moldagem << " " << c.ensaio;
}

TEST(FluxoEnsaio, NumeroDaAmostraSeguinte) {
  // Only the digits at the very end are raised, keeping their width: 001 to 002, while 999 grows
  // to 1000. Without final digits "-2" is added, leaving the 2 inside "LOTE 2 CP" alone, and a
  // blank number gives "2". The twenty nines do not fit in 64 bits, so the sum cannot go through
  // an ordinary integer.
  const std::pair<const char*, const char*> casos[] = {
      {"CP-001", "CP-002"},
      {"099", "100"},
      {"A9", "A10"},
      {"999", "1000"},
      {"12-3", "12-4"},
      {"ABC", "ABC-2"},
      {"", "2"},
      {"   ", "2"},
      {" CP-019 ", "CP-020"},
      {"7", "8"},
      {"LOTE 2 CP", "LOTE 2 CP-2"},
      {"99999999999999999999", "100000000000000000000"},
  };
  for (const auto& [atual, proximo] : casos)
    EXPECT_EQ(numero_amostra_subsequente(atual), proximo) << atual;
}

TEST(FluxoEnsaio, CapacidadeENumerosDoFormulario) {
  EXPECT_EQ(capacidade_prensa_ensaio(true, 150.0, "70 tf"), 150.0);
  // A configured profile without a capacity falls back to 100 and not to the "70 tf" chosen in the
  // list, which counts only when no profile is configured.
  EXPECT_EQ(capacidade_prensa_ensaio(true, std::nullopt, "70 tf"), 100.0);
  EXPECT_EQ(capacidade_prensa_ensaio(false, 150.0, "70 tf"), 70.0);
  EXPECT_EQ(capacidade_prensa_ensaio(false, std::nullopt, ""), 100.0);
  // The decimals are cut, not rounded: 150.9 shows as 150, so the label never states more than the
  // capacity.
  EXPECT_EQ(texto_capacidade(150.9), "150 tf");
  EXPECT_EQ(texto_numero_formulario(35.0), "35,0");
  EXPECT_EQ(texto_numero_formulario(100.2), "100,2");
  // A missing number leaves the field empty instead of showing 0,0.
  EXPECT_EQ(texto_numero_formulario(std::nullopt), "");
}

TEST(FluxoEnsaio, FamiliasECategorias) {
  EXPECT_EQ(categorias_ensaio(), (QStringList{"Corpo de prova", "Piso intertravado", "Bloco"}));
  EXPECT_EQ(tipos_da_categoria("Bloco"), (QStringList{"Bloco 9", "Bloco 14", "Bloco 19"}));
  EXPECT_EQ(tipos_da_categoria("Corpo de prova"), (QStringList{"CP 5x10", "CP 10x20", "CP 15x30"}));
  // The paver's category and its only type share the same text, so the lookup must give back the
  // name it was handed.
  EXPECT_EQ(categoria_do_tipo("Piso intertravado"), "Piso intertravado");
}

}  // namespace
}  // namespace korva
