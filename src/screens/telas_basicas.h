#pragma once
// The home screen's navigation and the screens whose full content comes later (schedule,
// history, support), plus the short new-test form that prepares a test by its type.
#include <QComboBox>
#include <QWidget>
#include <functional>

#include "app/blocos.h"

namespace korva {

struct Navegacao {
  std::function<void()> abrir_inicio;
  std::function<void()> abrir_novo_ensaio;
  std::function<void()> abrir_agenda;
  std::function<void()> abrir_historico;
  std::function<void()> abrir_suporte;
  std::function<void(QLabel*)> registrar_status;
};

// Home: top bar and the navigation card ("NOVO ENSAIO" first).
class TelaInicio : public QWidget {
  Q_OBJECT
 public:
  TelaInicio(QWidget* parent, const Navegacao& nav);
  TopBar* topbar() const { return topbar_; }

 private:
  TopBar* topbar_ = nullptr;
};

// A screen with its top bar and a card saying what it will hold.
class TelaEmPreparo : public QWidget {
  Q_OBJECT
 public:
  TelaEmPreparo(QWidget* parent, const Navegacao& nav, const QString& titulo,
                const QString& subtitulo, const QString& aviso);
  TopBar* topbar() const { return topbar_; }

 private:
  TopBar* topbar_ = nullptr;
};

// The new-test form in its short form: the test type, then "CONTINUAR PARA O ENSAIO".
class TelaNovoEnsaio : public QWidget {
  Q_OBJECT
 public:
  TelaNovoEnsaio(QWidget* parent, const Navegacao& nav,
                 std::function<void(const QString& tipo)> continuar);
  TopBar* topbar() const { return topbar_; }
  QComboBox* combo_tipo() const { return tipo_; }
  void continuar();

 private:
  TopBar* topbar_ = nullptr;
  QComboBox* tipo_ = nullptr;
  std::function<void(const QString&)> continuar_;
};

}  // namespace korva
