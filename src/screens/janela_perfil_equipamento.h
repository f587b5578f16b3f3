#pragma once
// The window in which the operator registers or edits the press: the picture of the chosen
// model, the press's identification, its calibration certificate and remarks. Saving writes the
// whole profile and hands the stored record to whoever opened the window.
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/geometria.h"
#include "base/sistema.h"
#include "settings/perfil_equipamento.h"

class QGridLayout;
class QScrollArea;

namespace korva {

class BotaoArredondado;

// The window's size and place in a work area: 56 px short of it, between 560 x 460 and
// 1000 x 820, centred with at least 8 px around.
GeometriaJanela geometria_janela_perfil_equipamento(const plataforma::Retangulo& area);

// The capacities the window offers.
inline const QStringList CAPACIDADES_PERFIL = {QStringLiteral("70 tf"), QStringLiteral("100 tf"),
                                               QStringLiteral("150 tf"), QStringLiteral("200 tf")};

// The box that shows the model's picture fitted inside it (never enlarged), or a text.
class QuadroImagemPrensa : public QWidget {
  Q_OBJECT
 public:
  explicit QuadroImagemPrensa(QWidget* pai);
  void definir_imagem(const QImage& imagem);  // a null image shows the text
  void definir_texto(const QString& texto);
  const QImage& imagem() const { return imagem_; }
  const QString& texto() const { return texto_; }
  QSize sizeHint() const override { return {500, 250}; }
  QSize minimumSizeHint() const override { return {200, 250}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage imagem_;
  QString texto_;
};

class JanelaPerfilEquipamento : public QDialog {
  Q_OBJECT
 public:
  using AoSalvar = std::function<void(const Json& perfil)>;

  // `ao_salvar` is called with the stored record after a successful save; an exception from it
  // is reported and does not undo the save.
  JanelaPerfilEquipamento(QWidget* pai, AoSalvar ao_salvar,
                          QString caminho_perfil = caminho_perfil_equipamento(),
                          QStringList pastas_imagens = pastas_imagens_modelos());

  // "SALVAR PERFIL": checks, saves, reports; true when saved (the window then closes).
  bool salvar();
  // Picking a model: the capacity follows the table and the picture block the model.
  void escolher_modelo(const QString& modelo);
  // The record the fields make (what is saved, before the save's own times).
  Json registro() const;
  // Narrow windows put the picture above the model's lines.
  void aplicar_layout(int largura);
  bool estreito() const { return estreito_; }

  QLineEdit* campo_fabricante() const { return fabricante_; }
  QComboBox* combo_modelo() const { return modelo_; }
  QComboBox* combo_capacidade() const { return capacidade_; }
  QLineEdit* campo_numero_serie() const { return serie_; }
  QLineEdit* campo_ano() const { return ano_; }
  QLineEdit* campo_identificacao() const { return identificacao_; }
  QLineEdit* campo_local() const { return local_; }
  QLineEdit* campo_certificado() const { return certificado_; }
  QLineEdit* campo_data_calibracao() const { return data_calibracao_; }
  QLineEdit* campo_validade() const { return validade_; }
  QLineEdit* campo_laboratorio() const { return laboratorio_; }
  QLineEdit* campo_observacoes() const { return observacoes_; }
  QuadroImagemPrensa* quadro_imagem() const { return quadro_; }
  QLabel* label_modelo() const { return nome_modelo_; }
  QLabel* label_capacidade() const { return linha_capacidade_; }
  QLabel* label_arquivo() const { return linha_arquivo_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  QScrollArea* rolagem() const { return rolagem_; }
  // The inputs and buttons in their keyboard order.
  std::vector<QWidget*> ordem_tab() const;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void montar();
  QWidget* montar_card_imagem(QWidget* pai);
  void preencher(const Json& perfil);
  void atualizar_imagem();
  void rolar(int unidades);

  AoSalvar ao_salvar_;
  QString caminho_perfil_;
  QStringList pastas_imagens_;
  bool estreito_ = false;
  bool primeira_exibicao_ = true;

  QScrollArea* rolagem_ = nullptr;
  QGridLayout* grade_imagem_ = nullptr;
  QWidget* bloco_info_ = nullptr;
  QuadroImagemPrensa* quadro_ = nullptr;
  QLabel* nome_modelo_ = nullptr;
  QLabel* linha_capacidade_ = nullptr;
  QLabel* linha_arquivo_ = nullptr;
  std::vector<QLabel*> textos_longos_;  // wrapped at the cards' width

  QLineEdit* fabricante_ = nullptr;
  QComboBox* modelo_ = nullptr;
  QComboBox* capacidade_ = nullptr;
  QLineEdit* serie_ = nullptr;
  QLineEdit* ano_ = nullptr;
  QLineEdit* identificacao_ = nullptr;
  QLineEdit* local_ = nullptr;
  QLineEdit* certificado_ = nullptr;
  QLineEdit* data_calibracao_ = nullptr;
  QLineEdit* validade_ = nullptr;
  QLineEdit* laboratorio_ = nullptr;
  QLineEdit* observacoes_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
};

// Opens the window modal over `pai`'s window, sized for its monitor, with the serial field
// focused, and returns it; it deletes itself when closed.
JanelaPerfilEquipamento* abrir_janela_perfil_equipamento(
    QWidget* pai, JanelaPerfilEquipamento::AoSalvar ao_salvar);

}  // namespace korva
